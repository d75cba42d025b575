#include "sheets/UfrmFormats.h"

#include "automation/SafeFile.h"
#include "core/FormatSettings.h"
#include "core/VeldorCommon.h"
#include "core/VeldorOptions.h"
#include "core/ulxAcadIntf.h"
#include "forms/Messages.h"
#include "sheets/UfrmTitleBlock.h"
#include "sheets/ulxAcDwgThumbnail.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

using automation::Variant;

const QString SheetFormatAppName = QString::fromUtf16(FormatXDataAppName);

namespace {

constexpr int kHelpContext = 1000;
const QString DatabaseName = QStringLiteral("Formats.s3db");
const QString TableName = QStringLiteral("Formats");

// A text column's value; NULL and values of other types read as empty text.
QString TextOf(const QVariant& Value)
{
    return Value.typeId() == QMetaType::QString ? Value.toString() : QString();
}

// A number as the user's locale writes it, two decimals.
QString Fixed2(double Value)
{
    return QString::number(Value, 'f', 2).replace(u'.', FormatSettings().DecimalSeparator);
}

} // namespace

CommandResult RunInsertFormat()
{
    CommandResult Result = cr::DialogCancelled;
    TfrmFormats Form;
    if (Form.ShowModal() == forms::mrOk)
        Result = Form.InsertFormatBlock();
    return Result;
}

TfrmFormats::TfrmFormats() : TOptionsForm(kHelpContext)
{
    BuildControls();
    FormCreate();
}

TfrmFormats::~TfrmFormats()
{
    CloseDatabase();
}

void TfrmFormats::BuildControls()
{
    setObjectName(QStringLiteral("frmFormats"));
    setWindowTitle(QStringLiteral("Форматы"));
    setFont(QFont(QStringLiteral("Tahoma")));

    lbFormats = Named(new QListWidget, "lbFormats");
    lbFormats->setContextMenuPolicy(Qt::CustomContextMenu);
    pmFormats = Named(new QMenu(this), "pmFormats");
    pmiAdd = Named(pmFormats->addAction(QStringLiteral("Добавить...")), "pmiAdd");
    N1 = Named(pmFormats->addSeparator(), "N1");
    pmiReplace = Named(pmFormats->addAction(QStringLiteral("Заменить...")), "pmiReplace");
    N2 = Named(pmFormats->addSeparator(), "N2");
    pmiDelete = Named(pmFormats->addAction(QStringLiteral("Удалить...")), "pmiDelete");
    connect(lbFormats, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& At) { pmFormats->popup(lbFormats->viewport()->mapToGlobal(At)); });
    connect(pmiAdd, &QAction::triggered, this, forms::Guarded([this] { pmiAddClick(); }));
    connect(pmiReplace, &QAction::triggered, this, forms::Guarded([this] { pmiReplaceClick(); }));
    connect(pmiDelete, &QAction::triggered, this, forms::Guarded([this] { pmiDeleteClick(); }));
    connect(lbFormats, &QListWidget::currentRowChanged, this, forms::Guarded([this] {
                if (FClickAttached)
                    lbFormatsClick();
            }));

    pnlDescription = Named(new QFrame, "pnlDescription");
    pnlDescription->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlDescription->setMinimumHeight(48);
    lblDescription = Named(new QLabel, "lblDescription");
    lblDescription->setTextFormat(Qt::PlainText);
    lblDescription->setWordWrap(true);
    lblDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* description = new QVBoxLayout(pnlDescription);
    description->setContentsMargins(4, 4, 4, 4);
    description->addWidget(lblDescription);

    gbThumbnail = Named(new QGroupBox(QStringLiteral(" Просмотр ")), "gbThumbnail");
    pnlThumbnail = Named(new QFrame, "pnlThumbnail");
    pnlThumbnail->setFixedSize(180, 140);
    Thumbnail = Named(new TulxAcDwgThumbnail(pnlThumbnail), "Thumbnail");
    Thumbnail->move(8, 8);
    auto* preview = new QVBoxLayout(gbThumbnail);
    preview->addWidget(pnlThumbnail);

    chbInsPnt = Named(new QCheckBox(QStringLiteral("Вставить в т&очку")), "chbInsPnt");

    dlgOpen.filter = QStringLiteral("Drawing File (*.dwg)|*.dwg");
    dlgOpen.defaultExt = QStringLiteral("dwg");
    dlgOpen.multiSelect = true;
    dlgOpen.mustExist = true;

    QHBoxLayout* buttons = MakeCommandButtons(btnOk, btnCancel, btnSettings, btnHelp);
    btnSettings->setToolTip(QStringLiteral("Настройки команды"));

    auto* left = new QVBoxLayout;
    left->addWidget(lbFormats, 1);
    left->addWidget(pnlDescription);
    auto* right = new QVBoxLayout;
    right->addWidget(gbThumbnail);
    right->addWidget(chbInsPnt);
    right->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    resize(460, 320);
}

void TfrmFormats::FormCreate()
{
    CreateOptions();
    FWorkDir = QFileInfo(ModuleFileName).absolutePath() + u'/';
    OptionsToForm();
    OpenDatabase();
}

void TfrmFormats::OptionsToForm()
{
    const TFormatsOpt& O = VeldorOpt->Formats;
    chbInsPnt->setText(
        QStringLiteral("Вставить в точку [%1; %2; %3]").arg(Fixed2(O.InsPntX), Fixed2(O.InsPntY), Fixed2(O.InsPntZ)));
    chbInsPnt->setChecked(O.InsToPnt);
}

void TfrmFormats::AttachDataChange(bool On)
{
    if (On)
        dsFormats.OnDataChange = [this] { dsFormatsDataChange(); };
    else
        dsFormats.OnDataChange = nullptr;
}

void TfrmFormats::CloseDatabase()
{
    AttachDataChange(false);
    qFormats.Close();
    conMain.Close();
}

void TfrmFormats::OpenDatabase()
{
    CloseDatabase();
    FRefusal.clear();
    FNoAdd.clear();
    try {
        ConnectDatabase(FWorkDir + DatabaseName);
        FillList();
    } catch (...) {
        // Nothing of a library that cannot be read stays on show, and OK finds no row.
        FClickAttached = false;
        AttachDataChange(false);
        qFormats.Close();
        lbFormats->clear();
        Thumbnail->SetPicture(QImage());
        pmiAdd->setEnabled(false);
        pmiReplace->setEnabled(false);
        pmiDelete->setEnabled(false);
        lblDescription->setText(FRefusal.isEmpty() ? QStringLiteral("Ошибка подключения к базе!")
                                                   : QStringLiteral("Ошибка подключения к базе!\n") + FRefusal);
    }
}

QString FormatsRowKey(const db::Connection& Connection, QString* Why, QString* NoAdd)
{
    db::Statement info(Connection, QStringLiteral("PRAGMA table_info(%1)").arg(TableName));
    QStringList columns, keys;
    while (info.Step()) {
        columns << info.Column(1).toString().toLower();
        if (info.Column(5).toLongLong() > 0)
            keys << info.Column(1).toString();
    }
    // A table without ID is no format library.
    if (!columns.contains(u"id"))
        throw db::Error(QStringLiteral("%1: нет таблицы или поля ID").arg(TableName));
    const auto refuse = [&](const QString& why) {
        if (Why)
            *Why = why;
        return QString();
    };
    // A view's rows are what its triggers make of a change, whatever was asked: no row of it can be
    // addressed.
    db::Statement kind(Connection, QStringLiteral("SELECT type FROM sqlite_master WHERE name = :name COLLATE NOCASE"));
    kind.Bind(QStringLiteral(":name"), TableName);
    if (kind.Step() && kind.Column(0).toString() != u"table")
        return refuse(QStringLiteral("%1 - не таблица (%2): ее записи нечем различить.")
                          .arg(TableName, kind.Column(0).toString()));
    for (const char* name : {"rowid", "oid", "_rowid_"}) {
        if (columns.contains(QLatin1StringView(name)))
            continue;
        try {
            const db::Statement probe(
                Connection, QStringLiteral("SELECT %1 FROM %2 LIMIT 0").arg(QLatin1StringView(name), TableName));
            return QLatin1StringView(name);
        } catch (const db::Error&) {
            break; // a table without rowid
        }
    }
    // Without rowid, ID as the whole key still tells the rows apart (never NULL, never repeated there);
    // a new row is what cannot be made, its ID never being the program's to write.
    if (keys.size() == 1 && keys.front().compare(u"id", Qt::CaseInsensitive) == 0) {
        if (NoAdd)
            *NoAdd = QStringLiteral("у таблицы %1 нет rowid, и ID новой записи дать некому.").arg(TableName);
        return keys.front();
    }
    return refuse(QStringLiteral("Записи таблицы %1 нечем различить: у нее нет rowid.").arg(TableName));
}

QString OpenFormatsQuery(db::Query& Query, QString* Why, QString* NoAdd)
{
    const QString key = FormatsRowKey(Query.GetConnection(), Why, NoAdd);
    if (key.isEmpty())
        return {};
    // The rows' own key first, under its own name, then the table's columns as they are; a key that is
    // a column of the table is there already.
    if (key.compare(u"id", Qt::CaseInsensitive) == 0)
        Query.SetSQL(QStringLiteral("SELECT * FROM %1").arg(TableName));
    else
        Query.SetSQL(QStringLiteral("SELECT %1 AS %1, * FROM %2").arg(key, TableName));
    Query.SetUpdateTable(TableName, key);
    Query.Open();
    return key;
}

QString SheetFileName(const QString& WorkDir, const QVariant& BlockName)
{
    return WorkDir + safefile::SafeFileName(TextOf(BlockName), SheetFormatAppName + QStringLiteral(".dwg"));
}

QImage StoredPreview(const QVariant& Stored, const QSize& Size)
{
    const QByteArray bytes = Stored.typeId() == QMetaType::QByteArray ? Stored.toByteArray() : QByteArray();
    QImage picture;
    if (bytes.isEmpty() || !picture.loadFromData(bytes, "BMP")) {
        picture = QImage(Size, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.setPen(QColor(255, 0, 0));
        painter.drawLine(0, 0, picture.width(), picture.height());
        painter.drawLine(picture.width(), 0, 0, picture.height());
    }
    return picture;
}

bool TfrmFormats::ConnectDatabase(const QString& DatabaseFile)
{
    if (!QFileInfo(DatabaseFile).isFile())
        return false;
    try {
        conMain.Close();
        conMain.Open(DatabaseFile, false);
        const bool connected = conMain.Connected();
        // Changes could reach other rows than the one shown: such a library is not used.
        FKeyField = OpenFormatsQuery(qFormats, &FRefusal, &FNoAdd);
        if (FKeyField.isEmpty())
            return false;
        return connected;
    } catch (...) {
        return false;
    }
}

void TfrmFormats::FillList()
{
    AttachDataChange(false);
    FClickAttached = false;
    lbFormats->clear();
    for (qFormats.First(); !qFormats.Eof(); qFormats.Next()) {
        auto* item = new QListWidgetItem(TextOf(qFormats.FieldByName(QStringLiteral("BlockName"))));
        item->setData(Qt::UserRole, qFormats.FieldByName(FKeyField));
        lbFormats->addItem(item);
    }
    if (qFormats.RecordCount() > 0) {
        AttachDataChange(true);
        lbFormats->setCurrentRow(0);
        LocateId(lbFormats->item(0)->data(Qt::UserRole));
    } else {
        ShowCurrent();
    }
    FClickAttached = true;
}

void TfrmFormats::LocateId(const QVariant& Id)
{
    const int before = qFormats.RecNo();
    if (qFormats.Locate(FKeyField, Id) && qFormats.RecNo() == before && dsFormats.OnDataChange)
        dsFormats.OnDataChange();
}

void TfrmFormats::lbFormatsClick()
{
    if (QListWidgetItem* item = lbFormats->currentItem())
        LocateId(item->data(Qt::UserRole));
}

void TfrmFormats::dsFormatsDataChange()
{
    ShowCurrent();
}

bool TfrmFormats::HasCurrentRow() const
{
    return qFormats.Active() && qFormats.RecNo() >= 0;
}

void TfrmFormats::ShowCurrent()
{
    // A file that gave no preview hid the control; a stored row shows it again.
    Thumbnail->setVisible(true);
    if (!HasCurrentRow()) {
        lblDescription->clear();
        Thumbnail->SetPicture(QImage());
    } else {
        lblDescription->setText(TextOf(qFormats.FieldByName(QStringLiteral("Description"))));
        Thumbnail->SetPicture(StoredPreview(qFormats.FieldByName(QStringLiteral("Thumbnail")), Thumbnail->size()));
    }
    if (Thumbnail->width() < pnlThumbnail->width())
        Thumbnail->move((pnlThumbnail->width() - Thumbnail->width()) / 2, Thumbnail->y());
    if (Thumbnail->height() < pnlThumbnail->height())
        Thumbnail->move(Thumbnail->x(), (pnlThumbnail->height() - Thumbnail->height()) / 2);
}

void TfrmFormats::PrepareOpenDialog(bool MultiSelect)
{
    if (MultiSelect)
        dlgOpen.multiSelect = true;
    dlgOpen.initialDir = QFileInfo(FFileName).isFile() ? QFileInfo(FFileName).absolutePath() : FWorkDir;
}

void TfrmFormats::pmiAddClick()
{
    PrepareOpenDialog(true);
    const QStringList files = forms::OpenFileDialog(dlgOpen, this);
    if (files.isEmpty())
        return;
    AddFormatsHeldBack(files, true);
}

void TfrmFormats::pmiReplaceClick()
{
    if (!HasCurrentRow())
        return;
    PrepareOpenDialog(false);
    const QStringList files = forms::OpenFileDialog(dlgOpen, this);
    if (files.isEmpty())
        return;
    AddFormatsHeldBack({files.front()}, false);
}

void TfrmFormats::AddFormatsHeldBack(const QStringList& Files, bool AddNew)
{
    AttachDataChange(false);
    // The list is filled once, after the last file, rather than after each one.
    FRefillHeld = true;
    FRefillPending = false;
    const auto finish = [this] {
        FRefillHeld = false;
        if (std::exchange(FRefillPending, false))
            FillList();
        AttachDataChange(true);
        ShowCurrent();
    };
    try {
        for (const QString& file : Files)
            AddFormatFromDwg(file, AddNew);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TfrmFormats::RefillList()
{
    if (FRefillHeld)
        FRefillPending = true;
    else
        FillList();
}

void TfrmFormats::pmiDeleteClick()
{
    if (!HasCurrentRow())
        return;
    const QString name = TextOf(qFormats.FieldByName(QStringLiteral("BlockName")));
    if (forms::MessageBox(QStringLiteral("Удалить %1?").arg(name), windowTitle(),
                          forms::MB_YESNO | forms::MB_ICONQUESTION) != forms::IDYES)
        return;
    try {
        qFormats.Delete();
    } catch (const db::NotMade&) {
        // The rows were read again: the list shows what the file holds.
        FillList();
        forms::MessageBox(QStringLiteral("Формат %1 не удален: база данных не удалила его запись.").arg(name),
                          windowTitle(), forms::MB_OK | forms::MB_ICONERROR);
        return;
    }
    FillList();
}

void TfrmFormats::AddFormatFromDwg(const QString& FileName, bool NewRow)
{
    if (NewRow && !FNoAdd.isEmpty()) {
        forms::MessageBox(
            QStringLiteral("Формат %1 не добавлен: %2").arg(QFileInfo(FileName).completeBaseName(), FNoAdd),
            windowTitle(), forms::MB_OK | forms::MB_ICONERROR);
        return;
    }
    QString layer, textStyle, dimStyle, description;
    try {
        const Variant opened = AcadApp.Get(u"Documents").Call(u"Open", FileName, true, QString());
        // The drawing opened to be read is closed on every path, which makes the user's drawing active again.
        try {
            const Variant doc = AcadApp.Get(u"ActiveDocument");
            layer = doc.Get(u"ActiveLayer").Get(u"Name").ToString();
            textStyle = doc.Get(u"ActiveTextStyle").Get(u"Name").ToString();
            dimStyle = doc.Get(u"ActiveDimStyle").Get(u"Name").ToString();
            description = doc.Get(u"SummaryInfo").Get(u"Comments").ToString();
        } catch (...) {
            try {
                opened.Call(u"Close");
            } catch (...) {
            }
            throw;
        }
        opened.Call(u"Close");
    } catch (...) {
        return;
    }
    // Read each time: the name may be the one shown last, with another file behind it now.
    Thumbnail->ReadFile(FileName);

    conMain.StartTransaction();
    bool stored = false, refused = false;
    try {
        QFile file(FileName);
        if (!file.open(QIODevice::ReadOnly))
            throw db::Error(QStringLiteral("Не удалось прочитать файл \"%1\"").arg(FileName));
        const QByteArray drawing = file.readAll();
        if (drawing.size() != file.size())
            throw db::Error(QStringLiteral("Не удалось прочитать файл \"%1\"").arg(FileName));
        if (NewRow)
            qFormats.Insert();
        else
            qFormats.Edit();
        qFormats.SetFieldValue(QStringLiteral("BlockName"), QFileInfo(FileName).completeBaseName());
        qFormats.SetFieldValue(QStringLiteral("ActiveLayer"), layer);
        qFormats.SetFieldValue(QStringLiteral("ActiveTextStyle"), textStyle);
        qFormats.SetFieldValue(QStringLiteral("ActiveDimStyle"), dimStyle);
        qFormats.SetFieldValue(QStringLiteral("Description"), description);
        qFormats.SetFieldValue(QStringLiteral("DwgFile"), drawing);
        qFormats.SetFieldValue(QStringLiteral("Thumbnail"), Thumbnail->PictureAsBmp());
        qFormats.Post();
        conMain.Commit();
        stored = true;
    } catch (const db::NotMade&) {
        refused = true;
    } catch (...) {
    }
    if (!stored) {
        // The dataset reads the library again: no row it lacks stays on show.
        try {
            conMain.Rollback();
        } catch (...) {
        }
    }
    RefillList();
    if (refused) {
        // Not a failure of the file but a change it would not make: said, unlike the errors.
        const QString name = QFileInfo(FileName).completeBaseName();
        forms::MessageBox(NewRow
                              ? QStringLiteral("Формат %1 не добавлен: база данных не добавила его запись.").arg(name)
                              : QStringLiteral("Формат %1 не заменен: база данных не изменила его запись.").arg(name),
                          windowTitle(), forms::MB_OK | forms::MB_ICONERROR);
    }
    if (stored)
        FFileName = FileName;
}

CommandResult TfrmFormats::InsertFormatBlock()
{
    if (AcadApp.IsClear())
        return cr::NoApplication;
    TFormatsOpt& O = VeldorOpt->Formats;

    Variant point;
    try {
        O.InsToPnt = chbInsPnt->isChecked();
        if (O.InsToPnt) {
            point = MakePoint(O.InsPntX, O.InsPntY, O.InsPntZ);
        } else {
            point = ActiveDocument()
                        .Get(u"Utility")
                        .Call(u"GetPoint", Variant::Omitted(), QStringLiteral("\r\nТочка вставки: "));
            const std::vector<double> xyz = point.ToDoubles();
            O.InsPntX = xyz.at(0);
            O.InsPntY = xyz.at(1);
            O.InsPntZ = xyz.at(2);
        }
    } catch (...) {
        return ReportDone(cr::Cancelled);
    }

    // The temporary drawing: the format's name and the application name, so that the block made from it
    // bears both; cleaned so that it can only name a file of the library's folder, made anew or taken over
    // from a run that was killed; it goes whatever way the command leaves.
    safefile::TemporaryFile temporary;
    QString layer, textStyle, dimStyle;
    try {
        if (!HasCurrentRow())
            return cr::SheetFileFailed;
        const QVariant stored = qFormats.FieldByName(QStringLiteral("DwgFile"));
        const QByteArray drawing = stored.typeId() == QMetaType::QByteArray ? stored.toByteArray() : QByteArray();
        if (drawing.isEmpty())
            return cr::SheetFileFailed;
        layer = TextOf(qFormats.FieldByName(QStringLiteral("ActiveLayer")));
        textStyle = TextOf(qFormats.FieldByName(QStringLiteral("ActiveTextStyle")));
        dimStyle = TextOf(qFormats.FieldByName(QStringLiteral("ActiveDimStyle")));
        const QString name = SheetFileName(FWorkDir, qFormats.FieldByName(QStringLiteral("BlockName")));
        // Said, so that a file left in the way can be removed by the user.
        if (const QString why = temporary.Create(name, drawing); !why.isEmpty())
            return ReportMessage(cr::SheetFileFailed,
                                 QStringLiteral("\r\nВременный чертеж не записан: %1\r\n").arg(why));
    } catch (...) {
        return cr::SheetFileFailed;
    }

    Variant reference;
    QString blockName;
    try {
        reference = GetActiveSpace().Call(u"InsertBlock", point, temporary.Path(), 1.0, 1.0, 1.0, 0.0);
        blockName = reference.Get(u"Name").ToString();
    } catch (...) {
        return cr::InsertFailed;
    }

    try {
        // A fresh format: no material yet, stacked with "/".
        Variant codes, values;
        BuildFormatXData({}, codes, values);
        reference.Call(u"SetXData", codes, values);
    } catch (...) {
        return cr::XDataFailed;
    }

    try {
        reference.Call(u"ConvertToAnonymousBlock");
    } catch (...) {
        // The reference still uses the named definition, which therefore stays.
        return cr::InsertFailed;
    }
    // Not turned into a code: a refusal leaves the command as an exception, which IMain reports as a
    // failing result.
    ActiveDocument().Get(u"Blocks").Call(u"Item", blockName).Call(u"Delete");

    try {
        if (O.SetLayer)
            SetActiveLayer(layer);
        if (O.SetTextStyle)
            SetActiveTextStyle(textStyle);
        if (O.SetDimStyle)
            SetActiveDimStyle(dimStyle);
        AcadApp.Call(u"Update");
        if (O.SetZoom)
            AcadApp.Call(u"ZoomExtents");
    } catch (...) {
        return cr::DrawFailed;
    }
    return cr::Done;
}
