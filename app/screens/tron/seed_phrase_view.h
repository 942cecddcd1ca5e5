#pragma once

#include <QWidget>

// The phrase as numbered word tags ("1. word") that flow from line to line.
class SeedPhraseView : public QWidget {
    Q_OBJECT
public:
    explicit SeedPhraseView(const QStringList& words, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int layoutTags(int width, bool apply) const;
    QList<QWidget*> m_tags;
};
