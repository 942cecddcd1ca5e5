/*
 * Makes a plain text label the root view and returns 0.
 */
#include "engine/module_entry.h"

#include <QLabel>

VRNT_MODULE_EXPORT int vrnt_module_entry(const engine::ModuleContext& context, QWidget** root)
{
    Q_UNUSED(context);
    *root = new QLabel(QStringLiteral("VRNT Wallet"));
    return 0;
}
