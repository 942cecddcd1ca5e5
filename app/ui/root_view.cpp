/*
 * Stacks the window's layers: the navigator fills the layout, while the message bar and overlays
 * lie outside it and are placed by hand on each resize.
 */
#include "app/ui/root_view.h"

#include "app/ui/message_bar.h"
#include "app/ui/navigator.h"

#include <QVBoxLayout>

namespace ui {

RootView::RootView(RouteFactory rootRoute, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("rootView"));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_navigator = new Navigator(std::move(rootRoute), this);
    layout->addWidget(m_navigator);
    m_messageBar = new MessageBar(this);
}

RootView::~RootView() = default;

// Walks up the parents, starting with the widget itself, so a RootView passed in returns itself.
RootView* RootView::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* root = qobject_cast<RootView*>(const_cast<QWidget*>(w)))
            return root;
    }
    return nullptr;
}

void RootView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_messageBar->place();
    // Direct children with a true "ui_overlay" property must cover the whole view.
    for (QObject* child : children()) {
        if (auto* w = qobject_cast<QWidget*>(child); w && w->property("ui_overlay").toBool())
            w->setGeometry(rect());
    }
}

} // namespace ui
