#pragma once
// The settings dialog: the whole option tree of the open command's options in the inspector grid, the
// explanatory picture and the hint of the selected row. Every edit goes straight into the options;
// there is no OK and no Cancel, the dialog ends through its close box and keeps every change.

#include "Inspector/KroObjectInspectorGrid.h"
#include "forms/Forms.h"

#include <QImage>
#include <QString>

#include <memory>

class QFrame;
class QLabel;
class QStatusBar;
class TSplitter;

// The names of the explanatory pictures by tag; index 0 is never drawn.
inline constexpr const char* SettingsPictureNames[] = {"EMPY00", "BEND01", "CLIN02", "THRD03", "LBLS04",
                                                       "LEAD05", "POSS06", "ROUG07", "SECT08", "SECS09"};
// The picture of a row's tag at its own size; a null image for a tag without one.
QImage SettingsPicture(int Tag);

class TfrmSettings : public forms::Form {
public:
    explicit TfrmSettings(QWidget* owner = nullptr);
    ~TfrmSettings() override;

    QFrame* pnlInspector;
    TSplitter* Splitter1;
    QFrame* pnlImage;
    QLabel* imInspector;
    QStatusBar* StatusBar;
    std::unique_ptr<TKroObjectInspectorObjectInfo> ObjectManager;
    TKroObjectInspectorGrid* ObjectInspector = nullptr;

    // Shows AObject's rows; an object without a registered descriptor empties the grid.
    void SetObject(const TKroObject& AObject);
    // The picture of the selected row, centred on a white area of the image's size.
    void DrawSettingsPicture();
    int ImgTag() const { return FImgTag; }
    QString StatusText() const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void FormCreate();
    void FormDestroy();
    void SetStatusText(const QString& Text);
    // Runs a walker call; an exception becomes "Error: " and its message in the status bar.
    template <class F> void Guard(F&& Call);

    void InspectorEnumProperties(int Index, PKroObjectInspectorPropertyInfo& Info);
    void InspectorGetStringValue(PKroObjectInspectorPropertyInfo Info, QString& Value);
    void InspectorSetStringValue(PKroObjectInspectorPropertyInfo Info, const QString& Value);
    void InspectorGetIntegerValue(PKroObjectInspectorPropertyInfo Info, int& Value);
    void InspectorSetIntegerValue(PKroObjectInspectorPropertyInfo Info, int Value);
    void InspectorFillList(PKroObjectInspectorPropertyInfo Info, TKroStrings& List);
    void InspectorShowDialog(QWidget* Inspector, PKroObjectInspectorPropertyInfo Info, const QRect& EditRect);
    void InspectorHelp(PKroObjectInspectorPropertyInfo Info);
    void InspectorHint(PKroObjectInspectorPropertyInfo Info);

    int FImgTag = 0;
};

// Opens the settings dialog on VeldorOpt and frees it when it closes; the options are changed in place.
void ShowSettingsDialog();
