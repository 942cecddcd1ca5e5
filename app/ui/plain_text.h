#pragma once

class QApplication;

namespace ui {

// Text from outside the program (node and TRON answers, the update document, QR codes, the
// clipboard, contact names, error texts passed on) must never be read as markup: a label would
// otherwise draw a server's own formatting, links or pictures into the wallet's screens. Installed
// once on the application, this makes plain text the default of every label; a label that shows
// formatted text of the program's own says so with setTextFormat(Qt::RichText) and escapes every
// part it did not write itself.
void installPlainTextLabels(QApplication& app);

} // namespace ui
