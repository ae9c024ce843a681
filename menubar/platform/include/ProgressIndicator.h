// A small spinning progress indicator for work of unknown length.
#pragma once

#include <QTimer>
#include <QWidget>

namespace platform {

class ProgressIndicator : public QWidget {
    Q_OBJECT
public:
    explicit ProgressIndicator(QWidget *parent = nullptr);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return frames_.isActive(); }

    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer frames_;
    int step_ = 0;
};

} // namespace platform
