#include "settings/UfrmSettings.h"

#include "core/VeldorOptions.h"
#include "core/ulxAcadIntf.h"
#include "core/ulxGrabSplitter.h"
#include "core/ulxUtils.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QStatusBar>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <exception>
#include <iterator>

namespace {

constexpr int kPictureCount = int(std::size(SettingsPictureNames));

TVeldorOpt* RootOptions(const TKroObject& Object)
{
    return dynamic_cast<TVeldorOpt*>(Object.Option());
}

QFrame* Panel(const char* Name, QFrame::Shadow Bevel)
{
    auto* panel = new QFrame;
    panel->setObjectName(QLatin1StringView(Name));
    panel->setFrameStyle(Bevel == QFrame::Plain ? QFrame::NoFrame : QFrame::Panel | Bevel);
    panel->setLineWidth(1);
    return panel;
}

} // namespace

// Referenced here, so that a program linking the library's objects from an archive keeps the pictures.
static void InitSettingsPictures()
{
    Q_INIT_RESOURCE(settings);
}

QImage SettingsPicture(int Tag)
{
    if (Tag <= 0 || Tag >= kPictureCount)
        return {};
    static const bool Registered = (InitSettingsPictures(), true);
    Q_UNUSED(Registered);
    // Each picture is rendered once, at the size its drawing gives.
    static std::array<QImage, kPictureCount> Cache;
    QImage& picture = Cache[std::size_t(Tag)];
    if (picture.isNull()) {
        QSvgRenderer svg(QStringLiteral(":/settings/%1").arg(QLatin1StringView(SettingsPictureNames[Tag])));
        if (!svg.isValid())
            return {};
        picture = QImage(svg.defaultSize(), QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter p(&picture);
        svg.render(&p);
    }
    return picture;
}

TfrmSettings::TfrmSettings(QWidget* owner) : forms::Form(owner)
{
    setObjectName(QStringLiteral("frmSettings"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    resize(712, 526);

    pnlInspector = Panel("pnlInspector", QFrame::Plain);
    auto* inspector = new QVBoxLayout(pnlInspector);
    inspector->setContentsMargins(2, 2, 2, 2);
    pnlImage = Panel("pnlImage", QFrame::Sunken);
    // The picture fills the panel inside its border (placed on each resize of the panel).
    imInspector = new QLabel(pnlImage);
    imInspector->setObjectName(QStringLiteral("imInspector"));
    imInspector->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pnlImage->installEventFilter(this);

    Splitter1 = new TSplitter(Qt::Horizontal);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(pnlInspector);
    Splitter1->addWidget(pnlImage);
    pnlInspector->setMinimumWidth(64);
    pnlImage->setMinimumWidth(64);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setSizes({309, 400});

    StatusBar = new QStatusBar;
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFixedHeight(19);
    StatusBar->setSizeGripEnabled(false);

    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    form->addWidget(Splitter1, 1);
    form->addWidget(StatusBar);

    FormCreate();
}

TfrmSettings::~TfrmSettings()
{
    FormDestroy();
}

void TfrmSettings::FormCreate()
{
    SetHostIcon(this);
    ObjectManager = std::make_unique<TKroObjectInspectorObjectInfo>();
    ObjectInspector = new TKroObjectInspectorGrid(pnlInspector);
    ObjectInspector->setObjectName(QStringLiteral("ObjectInspector"));
    // The form's font name at the size a new control has (8 points): not the application's own size.
    ObjectInspector->setFont(QFont(font().family(), 8));
    pnlInspector->layout()->addWidget(ObjectInspector);
    ObjectInspector->setFocusPolicy(Qt::StrongFocus);
    // The panel's size at design time, so that the divider fits before the first layout.
    ObjectInspector->resize(305, 503);
    ObjectInspector->SetRowHeight(19);
    ObjectInspector->SetDividerPosition(150);
    ObjectInspector->SetFolderFontColor(QColor(0x80, 0, 0));
    ObjectInspector->SetFolderFontBold(true);
    ObjectInspector->SetDropDownCount(8);
    ObjectInspector->SetLongTextHintTime(3000);
    ObjectInspector->SetLongEditHintTime(3000);
    ObjectInspector->OnEnumProperties = [this](QObject*, int Index, PKroObjectInspectorPropertyInfo& Info) {
        InspectorEnumProperties(Index, Info);
    };
    ObjectInspector->OnGetStringValue = [this](QObject*, PKroObjectInspectorPropertyInfo Info, QString& Value) {
        InspectorGetStringValue(Info, Value);
    };
    ObjectInspector->OnSetStringValue = [this](QObject*, PKroObjectInspectorPropertyInfo Info, const QString& Value) {
        InspectorSetStringValue(Info, Value);
    };
    ObjectInspector->OnGetIntegerValue = [this](QObject*, PKroObjectInspectorPropertyInfo Info, int& Value) {
        InspectorGetIntegerValue(Info, Value);
    };
    ObjectInspector->OnSetIntegerValue = [this](QObject*, PKroObjectInspectorPropertyInfo Info, int Value) {
        InspectorSetIntegerValue(Info, Value);
    };
    ObjectInspector->OnFillList = [this](QObject*, PKroObjectInspectorPropertyInfo Info, TKroStrings& List) {
        InspectorFillList(Info, List);
    };
    ObjectInspector->OnShowDialog = [this](QWidget* Inspector, PKroObjectInspectorPropertyInfo Info,
                                           const QRect& EditRect) { InspectorShowDialog(Inspector, Info, EditRect); };
    ObjectInspector->OnHelp = [this](QObject*, PKroObjectInspectorPropertyInfo Info) { InspectorHelp(Info); };
    ObjectInspector->OnHint = [this](QObject*, PKroObjectInspectorPropertyInfo Info) { InspectorHint(Info); };
}

void TfrmSettings::FormDestroy()
{
    // The grid goes first: its editor may still call into the walker while it closes.
    delete ObjectInspector;
    ObjectInspector = nullptr;
    ObjectManager.reset();
}

void TfrmSettings::SetObject(const TKroObject& AObject)
{
    ObjectManager->SetTheObject(AObject);
    if (ObjectManager->TheObject()) {
        ObjectInspector->NewObject();
        // Laid out for a narrower font than many screens have: the divider moves right until every
        // caption shows whole, leaving the values a third of the grid.
        const int whole = std::min(ObjectInspector->CaptionsDivider(), ObjectInspector->ClientWidth() * 2 / 3);
        if (whole > ObjectInspector->DividerPosition())
            ObjectInspector->SetDividerPosition(whole);
    } else
        ObjectInspector->Clear();
}

QString TfrmSettings::StatusText() const
{
    return StatusBar->currentMessage();
}

void TfrmSettings::SetStatusText(const QString& Text)
{
    if (Text.isEmpty())
        StatusBar->clearMessage();
    else
        StatusBar->showMessage(Text);
}

template <class F> void TfrmSettings::Guard(F&& Call)
{
    try {
        Call();
    } catch (const automation::Exception& e) {
        SetStatusText(QStringLiteral("Error: ") + e.Message());
    } catch (const std::exception& e) {
        SetStatusText(QStringLiteral("Error: ") + QString::fromUtf8(e.what()));
    }
}

void TfrmSettings::InspectorEnumProperties(int Index, PKroObjectInspectorPropertyInfo& Info)
{
    Guard([&] {
        Info = ObjectManager->PropertyInfo(Index);
        if (!Info)
            return;
        if (const TVeldorOpt* root = RootOptions(ObjectManager->TheObject()))
            Info->FloatFormat = QStringLiteral("0.") + QString(int(root->Precision), u'0');
    });
}

void TfrmSettings::InspectorGetStringValue(PKroObjectInspectorPropertyInfo Info, QString& Value)
{
    Guard([&] { Value = ObjectManager->GetStringValue(Info); });
}

void TfrmSettings::InspectorSetStringValue(PKroObjectInspectorPropertyInfo Info, const QString& Value)
{
    SetStatusText({});
    Guard([&] {
        ObjectInspector->ValidateStringValue(Value);
        ObjectManager->SetStringValue(Info, Value);
        // Every float row takes the new number of decimals.
        if (Info && Info->Name.compare(QLatin1StringView("Precision"), Qt::CaseInsensitive) == 0)
            SetObject(ObjectManager->TheObject());
    });
}

void TfrmSettings::InspectorGetIntegerValue(PKroObjectInspectorPropertyInfo Info, int& Value)
{
    Guard([&] {
        Value = ObjectManager->GetIntegerValue(Info);
        // The grid's swatch paints a screen colour.
        if (Info && Info->Name.compare(QLatin1StringView("Color"), Qt::CaseInsensitive) == 0)
            Value = int(AciToColor(Value));
    });
}

void TfrmSettings::InspectorSetIntegerValue(PKroObjectInspectorPropertyInfo Info, int Value)
{
    Guard([&] { ObjectManager->SetIntegerValue(Info, Value); });
}

void TfrmSettings::InspectorFillList(PKroObjectInspectorPropertyInfo Info, TKroStrings& List)
{
    Guard([&] { ObjectManager->FillList(Info, List); });
}

void TfrmSettings::InspectorShowDialog(QWidget* Inspector, PKroObjectInspectorPropertyInfo Info, const QRect& EditRect)
{
    SetStatusText({});
    Guard([&] { ObjectManager->ShowDialog(Inspector, Info, EditRect); });
}

void TfrmSettings::InspectorHelp(PKroObjectInspectorPropertyInfo Info)
{
    if (Info)
        forms::Application::HelpContext(Info->Help);
}

void TfrmSettings::InspectorHint(PKroObjectInspectorPropertyInfo Info)
{
    if (!Info)
        return;
    SetStatusText(Info->Hint.isEmpty() ? Info->Caption : Info->Hint);
    FImgTag = Info->Tag;
    DrawSettingsPicture();
}

void TfrmSettings::DrawSettingsPicture()
{
    const QSize area = imInspector->contentsRect().size();
    QImage bitmap(area.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    if (FImgTag > 0) {
        const QImage picture = SettingsPicture(FImgTag);
        if (!picture.isNull()) {
            // Centred; a picture larger than the area loses as much on each side.
            QPainter p(&bitmap);
            p.drawImage((bitmap.width() - picture.width()) / 2, (bitmap.height() - picture.height()) / 2, picture);
        }
    }
    imInspector->setPixmap(QPixmap::fromImage(bitmap));
}

bool TfrmSettings::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == pnlImage && Event->type() == QEvent::Resize) { // pnlImageResize
        imInspector->setGeometry(pnlImage->contentsRect().adjusted(2, 2, -2, -2));
        DrawSettingsPicture();
    }
    return forms::Form::eventFilter(Watched, Event);
}

void ShowSettingsDialog()
{
    TfrmSettings form;
    form.setWindowTitle(QStringLiteral("Настройки"));
    form.SetObject(VeldorOpt);
    form.ShowModal();
}
