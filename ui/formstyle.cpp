/*
 * Sets up the look of a form: its font, label widths, icons, and a proxy style for combo boxes and
 * group boxes. The style computes its own rectangles for those two controls and leaves the rest to
 * the base style. Group boxes are painted from the same rectangles that subControlRect reports, so
 * layout, mouse handling and drawing agree. Fonts and controls must be in place before labels are
 * grown or the style is applied, as both work on the children found at that moment.
 */
#include "formstyle.h"

#include <QComboBox>
#include <qdrawutil.h>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionComplex>
#include <QWidget>

QFont FormFont(int pixelSize)
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    // Pixels rather than points keep the text the same size whatever the screen's DPI, to suit
    // label widths given in pixels.
    font.setPixelSize(pixelSize);
    return font;
}

void GrowLabelsToFit(QWidget* root)
{
    const auto labels = root->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        if (!label->pixmap().isNull())
            continue;
        int needed = label->sizeHint().width();
        if (label->wordWrap()) {
            // A wrapping label can break between words, never inside one.
            needed = 0;
            const QFontMetrics metrics(label->font());
            const auto words = label->text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString& word : words)
                needed = qMax(needed, metrics.horizontalAdvance(word) + 2 * label->margin());
        }
        // Labels only grow: one 80 pixels wide that needs 60 stays at 80. The height is kept.
        if (needed > label->width())
            label->resize(needed, label->height());
    }
}

namespace {

class ClassicControlStyle : public QProxyStyle {
public:
    // Width of a combo box's drop-down button, as on classic Windows.
    static constexpr int kComboButtonWidth = 14;
    // Space between a frame's left edge and its caption.
    static constexpr int kCaptionIndent = 8;

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                         SubControl part, const QWidget* widget) const override
    {
        if (control == CC_ComboBox)
            return comboRect(option, part, widget);
        if (control == CC_GroupBox)
            if (auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option))
                return groupRect(box, part, widget);
        return QProxyStyle::subControlRect(control, option, part, widget);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override
    {
        auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        // An option of another type carries no caption or frame data, so the base style draws it.
        if (control != CC_GroupBox || !box) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const QRect label = groupRect(box, SC_GroupBoxLabel, widget);
        // The frame line stops either side of the caption.
        painter->save();
        // With the caption at x 8 and 42 pixels wide, the gap in the line runs from x 6 to 51, two
        // pixels more on either side.
        QRegion around(box->rect);
        if (!box->text.isEmpty())
            around -= label.adjusted(-2, 0, 2, 0);
        painter->setClipRegion(around);
        // An etched line, as classic Windows draws a group frame. (Styles' own group
        // frames leave a caption's height above themselves, which the layout has no
        // room for.)
        qDrawShadeRect(painter, groupRect(box, SC_GroupBoxFrame, widget), box->palette, true, 1, 0);
        // Lifts the clip before the caption is drawn; the clip leaves out the caption's own area,
        // so the text would vanish.
        painter->restore();
        proxy()->drawItemText(painter, label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                              box->palette, box->state & State_Enabled, box->text,
                              QPalette::WindowText);
    }

private:
    QRect comboRect(const QStyleOptionComplex* option, SubControl part, const QWidget* widget) const
    {
        QRect rect = QProxyStyle::subControlRect(CC_ComboBox, option, part, widget);
        const QRect frame = option->rect;
        // QRect::right() is left + width - 1. For a frame 100 by 33 at the origin it is 99, so the
        // button covers x 85 to 98 and y 1 to 31, inside a one-pixel border. The edit field below
        // then ends at 84, right beside it.
        if (part == SC_ComboBoxArrow)
            return QRect(frame.right() - kComboButtonWidth, frame.top() + 1, kComboButtonWidth,
                         frame.height() - 2);
        if (part == SC_ComboBoxEditField) {
            rect.setLeft(frame.left() + 2);
            rect.setRight(frame.right() - kComboButtonWidth - 1);
        }
        return rect;
    }

    QRect groupRect(const QStyleOptionGroupBox* box, SubControl part, const QWidget* widget) const
    {
        const QFontMetrics metrics = widget ? widget->fontMetrics() : box->fontMetrics;
        const int captionHeight = metrics.height();
        const QRect all = box->rect;
        switch (part) {
        case SC_GroupBoxLabel:
            return QRect(all.left() + kCaptionIndent, all.top(),
                         metrics.horizontalAdvance(box->text) + 2, captionHeight);
        case SC_GroupBoxFrame:
            // Puts the line at mid-caption: a caption 13 pixels high starts at y 0, the line runs
            // at y 6 and the contents begin at y 13.
            return all.adjusted(0, captionHeight / 2, 0, 0);
        case SC_GroupBoxContents:
            return all.adjusted(2, captionHeight, -2, -2);
        default:
            return QProxyStyle::subControlRect(CC_GroupBox, box, part, widget);
        }
    }
};

}  // namespace

void ApplyClassicControlStyle(QWidget* window)
{
    auto* style = new ClassicControlStyle;
    // QWidget::setStyle does not take ownership, so the window does. One instance can serve all
    // these controls because it holds no state of its own.
    style->setParent(window);
    for (QComboBox* combo : window->findChildren<QComboBox*>())
        combo->setStyle(style);
    for (QGroupBox* group : window->findChildren<QGroupBox*>())
        group->setStyle(style);
}

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitZavcalcResource()
{
    Q_INIT_RESOURCE(zavcalc);
}

void InitFormResources()
{
    // The comma expression registers the resource and yields true, so initialising the static does
    // the work on the first call only.
    static const bool done = (InitZavcalcResource(), true);
    (void)done;
}
