/*
 * Draws a twelve-spoke spinner whose timer advances one step and repaints every 80 ms; painting
 * reads the step and whether the timer runs, so a stopped indicator shows every spoke equally
 * faint.
 */
#include "ProgressIndicator.h"

#include "InterfaceFile.h"

#include <QPainter>
#include <QPen>

namespace platform {
namespace {

// Interface files name the spinner by this class name.
const RegisterWidget<ProgressIndicator> registerProgressIndicator("ProgressIndicator");

constexpr int kSpokes = 12;

} // namespace

ProgressIndicator::ProgressIndicator(QWidget *parent) : QWidget(parent) {
    frames_.setInterval(80);
    connect(&frames_, &QTimer::timeout, this, [this] {
        // Wraps after the last spoke, step 11 going to 0, a full turn each 960 ms.
        step_ = (step_ + 1) % kSpokes;
        update();
    });
}

void ProgressIndicator::startAnimation() {
    frames_.start();
}

void ProgressIndicator::stopAnimation() {
    frames_.stop();
}

void ProgressIndicator::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = qMin(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    QColor colour = palette().color(QPalette::WindowText);
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the current step is darkest; the others fade behind it.
        const int age = (kSpokes + step_ - i) % kSpokes;
        // With step 3, spoke 3 has age 0 and full alpha and spoke 2 has age 1 and alpha 11/12;
        // stopped, every spoke draws at 0.3.
        colour.setAlphaF(isAnimating() ? 1.0F - static_cast<float>(age) / kSpokes : 0.3F);
        painter.setPen(QPen(colour, side / 10.0, Qt::SolidLine, Qt::RoundCap));
        // The round cap adds half the pen width, 0.05 of the side, so a spoke reaches exactly half
        // the shorter side from the centre.
        painter.drawLine(QPointF(0, side * 0.22), QPointF(0, side * 0.45));
        painter.rotate(360.0 / kSpokes);
    }
}

} // namespace platform
