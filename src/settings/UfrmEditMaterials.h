#pragma once
// "Библиотека материалов": the materials library's tree with an editor for one entry, opened as the
// title block's material picker (SelectMaterial) or for editing only from the settings
// (EditMaterialsLibrary). A changed library is saved when the form goes, whatever closed it.

#include "forms/Forms.h"
#include "settings/MaterialsLibrary.h"

#include <QTreeView>

#include <cstdint>

class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QLineEdit;
class QToolButton;
class QWidget;
class TSplitter;
class TulxNumericEdit;
class TMaterialsModel;
class TfrmEditMaterials;

// The tree control: stacked entries painted by the form's rules, drops handed to the form.
class TMaterialsView : public QTreeView {
public:
    TMaterialsView(TfrmEditMaterials* Form, QWidget* parent);

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool Acceptable(QDropEvent* event) const;
    TfrmEditMaterials* FForm;
};

// The stack picture between the upper and lower edit: nothing, a horizontal or a diagonal bar; a
// press steps the kind.
class TStackPicture : public QWidget {
public:
    TStackPicture(TfrmEditMaterials* Form, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    TfrmEditMaterials* FForm;
};

// The deepest nesting the tree control shows; a library nested deeper is refused when it is loaded.
inline constexpr int MaterialsViewLevels = 1000;

class TfrmEditMaterials : public forms::Form {
public:
    explicit TfrmEditMaterials(QWidget* owner = nullptr);
    // Saves a changed library; a failed save is shown, never thrown.
    ~TfrmEditMaterials() override;

    // For editing only: no OK button, Cancel reads "Закрыть"; loads APath + "Materials.xml".
    void Tune(const QString& APath, bool AReqConfirmOnDel);
    // Loads the library: a missing file is told and leaves the tree empty; an unreadable or damaged
    // one raises automation::Exception naming the file and the parser's place.
    void LoadLibrary(const QString& FileName);
    QString LibraryFile() const;

    // The tree and the form's routines, public for the forms' tests and the picker functions.
    TMaterialTree& Tree() { return FTree; }
    TMaterialsModel* Model() const { return FModel; }
    TMaterialItem* FocusedNode() const;
    void FocusNode(TMaterialItem* Node); // clears the selection, focuses and shows the node
    // Focuses the entry that best matches the four edits without touching the editor.
    void FocusBestMatch();
    // The editor's values as an entry.
    TMaterialNode EditorNode() const;
    void ShowInEditor(const TMaterialNode& Node);
    // Adding, updating and deleting as the buttons do.
    void AddNode(TMaterialAttach Mode);
    void UpdateNode();
    void DeleteNode();
    // A drop of Sources on Target (Before, After or as its LastChild), moved or copied. False when
    // refused (a target inside a source) or nothing changed.
    bool DropNodes(const std::vector<TMaterialItem*>& Sources, TMaterialItem* Target, TMaterialAttach Mode, bool Copy);
    // Whether a drop of the selected nodes on Target is taken.
    bool CanDropOn(const TMaterialItem* Target) const;
    // The find dialog's find-next: searches from where the last search stopped.
    void FindNext();
    void OpenFind();
    // The stack picture's press.
    void StepStack();

    std::uint8_t StackIndex() const { return FStackIndex; }
    void SetStackIndex(std::uint8_t Value);
    bool Modified() const { return FModify; }
    bool ReqConfirmOnDel() const { return FReqConfirmOnDel; }
    void SetReqConfirmOnDel(bool Value) { FReqConfirmOnDel = Value; }
    void SetWorkDir(const QString& Value) { FWorkDir = Value; }
    void SetDragging(bool Value) { FDragging = Value; }

    TMaterialsView* vtMaterials;
    QWidget* pnlMain;
    QWidget* pnlTree;
    QToolButton* btnAddChildFirst;
    QToolButton* btnDelete;
    QToolButton* btnInsBefore;
    QToolButton* btnInsAfter;
    QPushButton* btnFind;
    QPushButton* btnUpdate;
    QWidget* pnlEditor;
    TSplitter* Splitter1;
    QWidget* pnlEditLeft;
    TulxNumericEdit* edHeight;
    TulxNumericEdit* edWidth;
    QLineEdit* edLeft;
    QWidget* pnlEditorRight;
    QLineEdit* edUp;
    TStackPicture* imgStack;
    QLineEdit* edDown;
    QLineEdit* edRight;
    QWidget* pnlComment;
    QGroupBox* gbComment;
    QPlainTextEdit* memComment;
    QWidget* pnlCtrls;
    QPushButton* btnHelp;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    forms::FindDialog* FindDlg;

protected:
    void FormShow() override;

private:
    void BuildControls();
    void NodeFocused(const QModelIndex& Index);
    void NodeToggled(const QModelIndex& Index);
    void Changed() { FModify = true; }
    // The next search starts at the first entry when Node's subtree holds its start.
    bool HoldsFindStart(const TMaterialItem* Node) const;

    TMaterialTree FTree;
    TMaterialsModel* FModel;
    QString FWorkDir;
    TMaterialItem* FFindNode = nullptr;
    QString FFindText;
    bool FFindExactly = false;
    bool FModify = false;
    std::uint8_t FStackIndex = 1;
    bool FReqConfirmOnDel = true;
    bool FQuiet = false;    // focus and expansion handlers detached
    bool FDragging = false; // expansion handlers detached while a drag runs
};

// The picker of the title block's material cell: the designation, its stacking kind, height and
// width factor, changed only on OK (true). MaterialsCount is the library's number of materials
// either way. Errors of the library file pass out.
bool SelectMaterial(const QString& WorkDir, QString& Left, QString& Up, QString& Down, QString& Right,
                    std::uint8_t& StackIndex, double& Height, double& Width, int& MaterialsCount, bool ReqConfirmOnDel);
// The library opened for editing from the settings; MaterialsCount is its number of materials after.
void EditMaterialsLibrary(const QString& WorkDir, int& MaterialsCount, bool ReqConfirmOnDel);
