/*
 * Numbers the words from 1 and flows them as labels from left to right, wrapping at the padding.
 * Measuring and placing share layoutTags, so the reported height always matches the positions
 * applied.
 */
#include "app/screens/tron/seed_phrase_view.h"

#include "app/ui/theme.h"

#include <QLabel>

namespace {
constexpr int kGap = 6;
constexpr int kPadding = 10;
} // namespace

SeedPhraseView::SeedPhraseView(const QStringList& words, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("seedPhraseBox"));
    setAttribute(Qt::WA_StyledBackground);
    for (qsizetype i = 0; i < words.size(); ++i) {
        auto* tag = new QLabel(QString::number(i + 1) + QStringLiteral(". ") + words.at(i), this);
        tag->setFont(ui::textFont(ui::type::note));
        tag->adjustSize();
        m_tags << tag;
    }
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

int SeedPhraseView::layoutTags(int width, bool apply) const {
    int x = kPadding;
    int y = kPadding;
    int rowHeight = 0;
    for (QWidget* tag : m_tags) {
        const QSize size = tag->sizeHint();
        // The first test keeps a tag wider than the box from leaving an empty row above it. At
        // width 300, tags 80 wide start at 10, 96 and 182; the fourth would end at 348, past 290,
        // and wraps.
        if (x > kPadding && x + size.width() > width - kPadding) {
            x = kPadding;
            y += rowHeight + kGap;
            rowHeight = 0;
        }
        if (apply)
            tag->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + kGap;
        rowHeight = qMax(rowHeight, size.height());
    }
    return y + rowHeight + kPadding;
}

int SeedPhraseView::heightForWidth(int width) const {
    return layoutTags(width, false);
}

QSize SeedPhraseView::sizeHint() const {
    return {300, heightForWidth(300)};
}

void SeedPhraseView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The dialog's layout does not ask for height-for-width; keep the box tall enough for every tag.
    const int needed = layoutTags(width(), true);
    // The minimum follows the width both ways: it drops again when a wider box needs fewer rows.
    if (minimumHeight() != needed)
        setMinimumHeight(needed);
}
