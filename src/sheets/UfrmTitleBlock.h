#pragma once
// The title-block editor: the user picks a placed sheet format and fills in its main inscription, an
// edit over each cell of a picture of it and a page of further fields. OK writes the attributes and the
// material designation into the format's record. "Копировать" takes another format's values into the
// dialog while the first one stays the target.

#include "automation/Automation.h"
#include "commands/DraftingCommand.h"
#include "core/VeldorConst.h"

#include <QImage>
#include <QLabel>
#include <QPoint>

#include <array>
#include <functional>

class QAction;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class TulxEditPopupMenu;

// The record of a placed sheet format: its application name and the nine items as the insertion writes
// them, with the material designation's parts and stacking kind.
inline constexpr char16_t FormatXDataAppName[] = u"FRMT-4A4B-B54F-D2629F524B30";
struct TFormatRecord {
    QString Left, Up, Down, Right;
    int StackIndex = 1;
};
// The two nine-element arrays (16-bit group codes, variant values) of a format record.
void BuildFormatXData(const TFormatRecord& Record, automation::Variant& Codes, automation::Variant& Values);

// The runner of EditTitle: 0, 3 (no format picked), 6 (an attribute refused), 13 (the record refused),
// 14 (dialog cancelled).
CommandResult RunEditTitle();

// The picture of the main inscription; a double click reports its own position in picture coordinates.
class TTitlePicture : public QLabel {
public:
    std::function<void(QPoint)> OnDblClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// The material cell of the picture as a control over it: Tab reaches it while the block has a material,
// Enter or F2 open the materials library as a double click on the cell does (which passes to the picture).
class TMaterialCell : public QWidget {
public:
    explicit TMaterialCell(QWidget* parent = nullptr);
    std::function<void()> OnOpen;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

class TfrmTitleBlock : public TCommandForm {
public:
    static constexpr int mrInherit = 6; // "Копировать"
    static constexpr int PictureWidth = 770;
    static constexpr int PictureHeight = 229;
    // The picture cells (left, top, right, bottom exclusive).
    static const QRect MaterialCell;

    TfrmTitleBlock();

    // Asks for a block and loads it; every failure gives false with no message.
    bool SelectBlock();
    // Fills the dialog from FBlock's attributes; false when reading them failed part-way.
    bool LoadValues();
    // Shows a value in the edit of a tag; false for a tag outside the table.
    bool SetField(const QString& Tag, const QString& Value);
    bool GetValueByTag(const QString& Tag, QString& Value) const;
    static QString StripWidthCode(const QString& Text);
    void EditsToValues();
    void UpdateLists();
    static void AddToList(QStringList& List, const QString& Text, int ListCount);
    // 0, 13 (record refused) or 6 (an attribute refused).
    int WriteBlock();
    int WriteAttributes();

    // The material cell drawn from its MText, and shrunk or centred into the cell.
    void RenderMaterial(const QString& MText, bool Enabled);
    static void FitToMaterialCell(QImage& Bitmap, int& X, int& Y);
    void UpdateDocNameHint();
    QPoint CursorInTitle() const { return FCursor; }
    void imgTitleDblClick();

    const QImage& Picture() const { return FPicture; }
    // The edit of a tag index (1..55), null for none.
    QWidget* EditOfTag(int Tag) const { return Tag > 0 && Tag <= TitleBlockTagCount ? FEditTags[Tag] : nullptr; }

    bool FSetEnable = false;
    automation::Variant FBlock;
    automation::Variant FOrgBlock;

    QTabWidget* PageControl;
    QWidget* tshMain;
    QWidget* tshAdd;
    TTitlePicture* imgTitle;
    QPlainTextEdit* memDocName;
    TMaterialCell* pnlMaterial;
    TulxEditPopupMenu* pmCommon;
    QPushButton* btnInherit;
    QPushButton* btnClear;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QPushButton* btnSettings;
    QToolButton* btnHelp;

private:
    void BuildControls();
    void BuildPictureEdits();
    void BuildAdditionalPage();
    QLineEdit* AddEdit(QWidget* Parent, int Tag, const char* Name, bool Centred);
    void Register(QWidget* Edit, int Tag);
    void OptionsToControls() override {}
    void ControlsToOptions() override {}
    CommandResult Draw() override;
    void btnClearClick();
    void FillCell(const QRect& Cell, const QColor& Color);
    void ShowPicture();
    void SetEditColor(QWidget* Edit, const QColor& Color);
    void EditEnter(QWidget* Edit);
    void EditExit(QWidget* Edit);
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void pmCommonPopup();
    void ListMenu(const QStringList& List, QChar Separator);
    void ScalesMenu();
    void NameParamsMenu();
    void ListItemClick(QAction* Sender);
    void NameParamsClick();

    QImage FPicture;
    QPoint FCursor;
    std::array<QWidget*, TitleBlockTagCount + 1> FEditTags{};
    std::vector<QWidget*> FEdits; // every tagged edit and the memo, in creation order
    std::array<QString, TitleBlockTagCount + 1> FAttrValues;
    QString FWorkDir;
    QString FMissTags;
    int FVersion = 0;
    bool FMaterialPresent = false;
    TFormatRecord FMaterialParts;
    QString FMaterial;
    double FMaterialHeight = 0;
    double FMaterialWidth = 0;
    double FDocNameHeight = 0;
    double FDocNameWidth = 0;
};
