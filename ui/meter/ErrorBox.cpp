#include "ui/meter/ErrorBox.h"

#include <QMessageBox>
#include <QRegularExpression>

#include <cstdio>

namespace {

std::function<void(const QString&)>& Sink() {
    static std::function<void(const QString&)> sink;
    return sink;
}

} // namespace

void SetErrorBoxSink(std::function<void(const QString&)> sink) {
    Sink() = std::move(sink);
}

QString ErrorLogLine(const QString& text) {
    // Line breaks of every kind, the two-line messages' LF CR among them.
    static const QRegularExpression breaks(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    const QString joined =
        text.trimmed().split(breaks, Qt::SkipEmptyParts).join(QStringLiteral(" / "));
    // A port name read from the settings file may hold control characters;
    // on a terminal they would act, not show.
    QString line = QStringLiteral("vorrim-rozi: ");
    for (const char32_t c : joined.toUcs4()) {
        if (QChar::isPrint(c))
            line += QString::fromUcs4(&c, 1);
        else
            line += u'?';
    }
    return line;
}

void WriteErrorLine(const QString& text) {
    const QByteArray line = ErrorLogLine(text).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

void ShowErrorMessage(QWidget* above, const QString& text) {
    WriteErrorLine(text);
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
