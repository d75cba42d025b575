#pragma once
// The sheet-format command: the dialog over the format library "Formats.s3db" beside the library (one
// row per format: its name, the layer, text style and dimension style current in it, its description,
// the whole drawing file and its preview) lists the formats, shows the chosen one's description and
// preview, adds formats from drawing files, replaces and deletes them; after OK the chosen format is
// written to a temporary drawing file, inserted as a block, marked with the sheet-format XData record
// and made an anonymous block, and its layer and styles are made current.

#include "automation/Automation.h"
#include "commands/DraftingCommand.h"
#include "core/Database.h"
#include "forms/Forms.h"

#include <QImage>

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QToolButton;
class QWidget;
class TulxAcDwgThumbnail;

// The runner of InsertFormat.
CommandResult RunInsertFormat();

// The application name of the sheet-format XData record; the temporary drawing's name ends with it.
extern const QString SheetFormatAppName;

// The library's table without the dialog (its rows, their names and previews as the dialog reads them).
//
// The field that tells the rows of the table apart: SQLite's rowid (under the first of its names no
// column hides), since an ordinary table may repeat an ID or leave it NULL; in a table without rowid
// whose key is ID alone, ID, and NoAdd (when given) says why no row can be added to it. Empty, and Why
// (when given) says why, for a view or another table without rowid, whose rows a change cannot
// address; db::Error when there is no such table or it has no ID.
QString FormatsRowKey(const db::Connection& Connection, QString* Why = nullptr, QString* NoAdd = nullptr);
// Opens the query on the table with that key among its fields and as its update key; empty (and the
// query left closed) when the rows cannot be told apart.
QString OpenFormatsQuery(db::Query& Query, QString* Why = nullptr, QString* NoAdd = nullptr);
// The temporary drawing of a format: in WorkDir, named after the format (cleaned so that it names
// one plain file there, whatever the stored name holds) followed by the application name.
QString SheetFileName(const QString& WorkDir, const QVariant& BlockName);
// A stored preview as shown: the BMP picture, or a red cross on white of the given size when there is
// none or it cannot be read.
QImage StoredPreview(const QVariant& Stored, const QSize& Size);

class TfrmFormats : public TOptionsForm {
public:
    TfrmFormats();
    ~TfrmFormats() override;

    // The command's work after OK: inserts the current row; 0, 1, 3, 4, 5, 8, 13 (or 255 when the named
    // definition cannot be deleted afterwards).
    CommandResult InsertFormatBlock();
    // Stores one drawing file in the library: a new row, or over the current row.
    void AddFormatFromDwg(const QString& FileName, bool NewRow);
    // Connects to the library beside the library's file and fills the list; a library that cannot be
    // used disables the maintenance items and says so.
    void OpenDatabase();

    QListWidget* lbFormats;
    QFrame* pnlDescription;
    QLabel* lblDescription;
    QGroupBox* gbThumbnail;
    QFrame* pnlThumbnail;
    TulxAcDwgThumbnail* Thumbnail;
    QCheckBox* chbInsPnt;
    QMenu* pmFormats;
    QAction* pmiAdd;
    QAction* N1;
    QAction* pmiReplace;
    QAction* N2;
    QAction* pmiDelete;
    forms::FileDialogOptions dlgOpen;
    db::Connection conMain;
    db::Query qFormats{conMain, QStringLiteral("qFormats")};
    db::DataSource dsFormats{qFormats};
    QPushButton* btnOk;
    QPushButton* btnCancel;
    QPushButton* btnSettings;
    QToolButton* btnHelp;

private:
    void BuildControls();
    void FormCreate();
    void SettingsClosed() override { OptionsToForm(); }

    bool ConnectDatabase(const QString& DatabaseFile);
    void PrepareOpenDialog(bool MultiSelect);
    void FillList();
    void ShowCurrent();
    void CloseDatabase();
    void OptionsToForm();
    // Moves the dataset to the row of that key; the row is shown even when the dataset was on it.
    void LocateId(const QVariant& Id);
    bool HasCurrentRow() const;

    void lbFormatsClick();
    void dsFormatsDataChange();
    void pmiAddClick();
    void pmiReplaceClick();
    void pmiDeleteClick();
    void AttachDataChange(bool On);
    // Adds (or replaces the current row from) the files with the list's updates held back meanwhile.
    void AddFormatsHeldBack(const QStringList& Files, bool AddNew);
    // FillList, or while files are being added, a note to fill it once they are all in.
    void RefillList();

    QString FWorkDir;
    QString FFileName;
    QString FKeyField; // what tells the rows apart: the rowid
    QString FRefusal;  // why a library that opened is not used
    QString FNoAdd;    // why no format can be added to it
    bool FClickAttached = false;
    bool FRefillHeld = false, FRefillPending = false;
};
