/*
 * Loads PNG images with the format fixed in advance, and sends the style's lookup of toolbar
 * extension icons through the same loader. Once useDirectStandardIcons has installed the proxy
 * style, Qt calls its standardIcon, which builds those icons from PNGs among Qt's own resources
 * and leaves every other icon to the base style.
 */
#include "platform/images/images.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QProxyStyle>
#include <QStyleOption>

namespace platform::images {

QPixmap loadPng(const QString &path)
{
    QImageReader reader(path, "png");
    // With detection off, the reader uses only the PNG handler named above; a file in another
    // format gives a null pixmap.
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

namespace {

// Every QMenuBar asks for the extension button's icon when it is made; the common
// style reads it with a format guess.
class DirectIconStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override
    {
        static const char *const horizontal[] = {"toolbar-ext-h-8", "toolbar-ext-h-16", "toolbar-ext-h-32"};
        static const char *const rightToLeft[] = {"toolbar-ext-h-rtl-8", "toolbar-ext-h-rtl-16",
                                                  "toolbar-ext-h-rtl-32"};
        static const char *const vertical[] = {"toolbar-ext-v-5", "toolbar-ext-v-10", "toolbar-ext-v-20"};
        const char *const *names = nullptr;
        if (icon == SP_ToolBarHorizontalExtensionButton) {
            // Without an option there is no widget direction to go by, so the application's
            // decides.
            const Qt::LayoutDirection direction = option ? option->direction : QGuiApplication::layoutDirection();
            names = direction == Qt::RightToLeft ? rightToLeft : horizontal;
        } else if (icon == SP_ToolBarVerticalExtensionButton) {
            names = vertical;
        }
        if (names) {
            QIcon result;
            for (int i = 0; i < 3; ++i) {
                const QPixmap pixmap = loadPng(QStringLiteral(":/qt-project.org/styles/commonstyle/images/")
                                               + QLatin1String(names[i]) + QStringLiteral(".png"));
                // A missing size is skipped; only when all three are missing does the base style
                // answer.
                if (!pixmap.isNull())
                    result.addPixmap(pixmap);
            }
            if (!result.isNull())
                return result;
        }
        return QProxyStyle::standardIcon(icon, option, widget);
    }
};

} // namespace

void useDirectStandardIcons()
{
    // QApplication takes ownership of the style, so it is not deleted here.
    QApplication::setStyle(new DirectIconStyle);
}

} // namespace platform::images
