// The colour dialog as a form: the platform's colour picker inside, with its custom colours.

#include "forms/Controls.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace forms {

namespace detail {

QColor ReadColor(const QString& text)
{
    const QString t = text.trimmed();
    const QStringList rgb = t.split(u',');
    if (rgb.size() == 3) {
        int c[3];
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            c[i] = rgb[i].trimmed().toInt(&ok);
            if (!ok || c[i] < 0 || c[i] > 255)
                return {};
        }
        return QColor(c[0], c[1], c[2]);
    }
    return QColor::isValidColorName(t) ? QColor::fromString(t) : QColor();
}

} // namespace detail

namespace {

// The picker with its sixteen custom colours as items 0..15 (or A..P, as the platform's lines name them).
class ColorPicker : public QColorDialog, public ItemControl {
public:
    explicit ColorPicker(QWidget* parent) : QColorDialog(parent)
    {
        setWindowFlags(Qt::Widget);
        setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
    }
    QStringList ItemNames() const override
    {
        QStringList names;
        for (int i = 0; i < customCount(); ++i)
            names << QString::number(i);
        return names;
    }
    ItemResult SetItemValue(const QString& item, const QString& value) override
    {
        const int i = Index(item);
        if (i < 0)
            return ItemResult::NoItem;
        const QColor color = detail::ReadColor(value);
        if (!color.isValid())
            return ItemResult::Refused;
        setCustomColor(i, color);
        return ItemResult::Done;
    }
    ItemResult PressItem(const QString& item) override
    {
        const int i = Index(item);
        if (i < 0)
            return ItemResult::NoItem;
        setCurrentColor(customColor(i));
        return ItemResult::Done;
    }

protected:
    // Esc and Enter are the form's (Cancel and OK): as a dialog of its own the picker would hide itself
    // and leave the form empty.
    void keyPressEvent(QKeyEvent* event) override
    {
        const int key = event->key();
        if ((key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) &&
            (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            event->ignore();
            return;
        }
        QColorDialog::keyPressEvent(event);
    }

private:
    static int Index(const QString& item)
    {
        const QString t = item.trimmed();
        bool ok = false;
        int i = t.toInt(&ok);
        if (!ok && t.size() == 1)
            i = t[0].toUpper().unicode() - u'A';
        return i >= 0 && i < customCount() ? i : -1;
    }
};

} // namespace

ColorDialog::ColorDialog(QWidget* owner) : Form(owner)
{
    setObjectName(QStringLiteral("ColorDialog"));
    setWindowTitle(QStringLiteral("Цвет"));
    auto* layout = new QVBoxLayout(this);
    picker_ = new ColorPicker(this);
    picker_->setObjectName(QStringLiteral("cdColor"));
    layout->addWidget(picker_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    SetButtonResult(ok, mrOk);
    SetButtonResult(cancel, mrCancel);
    SetDefaultButton(ok);
    SetCancelButton(cancel);
    for (int i = 0; i < 16; ++i)
        custom_[static_cast<std::size_t>(i)] = Qt::white;
}

void ColorDialog::FormShow()
{
    for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, custom_[static_cast<std::size_t>(i)]);
    picker_->setCurrentColor(color_);
}

bool ColorDialog::Execute()
{
    if (ShowModal() != mrOk)
        return false;
    color_ = picker_->currentColor();
    for (int i = 0; i < 16 && i < QColorDialog::customCount(); ++i)
        custom_[static_cast<std::size_t>(i)] = QColorDialog::customColor(i);
    return true;
}

QStringList ColorDialog::CustomColors() const
{
    QStringList lines;
    for (int i = 0; i < 16; ++i) {
        const QColor& c = custom_[static_cast<std::size_t>(i)];
        const uint bgr =
            (static_cast<uint>(c.blue()) << 16) | (static_cast<uint>(c.green()) << 8) | static_cast<uint>(c.red());
        lines << QStringLiteral("Color%1=%2")
                     .arg(QChar(u'A' + i))
                     .arg(bgr, 6, 16, QLatin1Char('0'))
                     .toUpper()
                     .replace(QStringLiteral("COLOR"), QStringLiteral("Color"));
    }
    return lines;
}

void ColorDialog::SetCustomColors(const QStringList& lines)
{
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        const QString key = line.left(eq).trimmed();
        if (eq < 0 || key.size() != 6 || !key.startsWith(QStringLiteral("Color"), Qt::CaseInsensitive))
            continue;
        const int i = key[5].toUpper().unicode() - u'A';
        bool ok = false;
        const uint bgr = line.mid(eq + 1).trimmed().toUInt(&ok, 16);
        if (ok && i >= 0 && i < 16 && bgr <= 0xFFFFFF)
            custom_[static_cast<std::size_t>(i)] = QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
    }
}

} // namespace forms
