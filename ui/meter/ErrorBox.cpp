#include "ui/meter/ErrorBox.h"

#include <QMessageBox>

namespace {

std::function<void(const QString&)>& Sink() {
    static std::function<void(const QString&)> sink;
    return sink;
}

} // namespace

void SetErrorBoxSink(std::function<void(const QString&)> sink) {
    Sink() = std::move(sink);
}

void ShowErrorMessage(QWidget* above, const QString& text) {
    if (Sink()) {
        Sink()(text);
        return;
    }
    // Two-line messages part their lines with LF CR; the box shows a line
    // break for that pair.
    QString shown = text;
    shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), shown.trimmed(),
                    QMessageBox::Ok, above);
    // On top of the always-on-top meter window, also before it is shown.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
}
