/*
 * Converts between the desktop clipboard's Unicode text and 8-bit blocks, in both directions
 * through desktopClipboard(). A block that is read ends in a NUL; bytes to be written come without
 * one.
 */
#include "platform/clipboard/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringDecoder>

namespace platform::clipboard {

namespace {

QClipboard *desktopClipboard()
{
    // The clipboard needs a QGuiApplication. With a plain QCoreApplication, or no application, the
    // cast gives null and the callers report that there is no clipboard.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

std::optional<std::string> textBlock()
{
    QClipboard *cb = desktopClipboard();
    if (!cb)
        return std::nullopt;
    const QMimeData *mime = cb->mimeData(QClipboard::Clipboard);
    if (!mime || !mime->hasText())
        return std::nullopt;
    const QByteArray utf8 = mime->text().toUtf8();
    if (utf8.isEmpty())
        return std::nullopt;
    std::string block(utf8.constData(), static_cast<size_t>(utf8.size()));
    block.push_back('\0');
    return block;
}

bool setText(std::string_view bytes)
{
    QClipboard *cb = desktopClipboard();
    if (!cb)
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    // One invalid byte turns the whole text to Latin-1: FF becomes U+00FF, and a valid two-byte
    // character beside it becomes two characters.
    if (utf8.hasError())
        text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    cb->setText(text, QClipboard::Clipboard);
    return true;
}

} // namespace platform::clipboard
