/*
 * Builds the application's dark look from the colours named in the header: a palette for the
 * Fusion style, a UI font picked from the installed families, and a style sheet read from the
 * program's resources whose @name tokens are replaced by those colours. applyDarkTheme sets all of
 * these on the application in one call. styleSheet can also be used on its own, and it throws when
 * the resource is missing or names a colour that is not in the table.
 */
#include "common/theme/darktheme.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QPalette>
#include <QRegularExpression>
#include <QStyleFactory>

#include <map>
#include <stdexcept>

// The style sheet lives in a static library, whose resources a program must register itself.
static void registerThemeResources()
{
    Q_INIT_RESOURCE(theme);
}

namespace theme {

namespace {

// Maps each name the style sheet may use after @ to the header colour of the same name, and is
// built once on first use. Keys hold letters only, because the pattern in styleSheet matches
// nothing else.
const std::map<QString, QColor> &namedColours()
{
    using namespace colour;
    static const std::map<QString, QColor> colours {
        {"window", window},
        {"base", base},
        {"panel", panel},
        {"raised", raised},
        {"line", line},
        {"deep", deep},
        {"ink", ink},
        {"mutedInk", mutedInk},
        {"accent", accent},
        {"accentLight", accentLight},
        {"accentDark", accentDark},
        {"paper", paper},
        {"danger", danger},
        {"dangerDark", dangerDark},
        {"white", white},
        {"activeSelection", activeSelection},
        {"alternateRow", alternateRow},
        {"buttonBorder", buttonBorder},
        {"buttonBottom", buttonBottom},
        {"buttonHoverBottom", buttonHoverBottom},
        {"buttonHoverTop", buttonHoverTop},
        {"buttonTop", buttonTop},
        {"dimInk", dimInk},
        {"disabledBorder", disabledBorder},
        {"disabledButton", disabledButton},
        {"headerBottom", headerBottom},
        {"indicatorBorder", indicatorBorder},
        {"itemIndicatorBorder", itemIndicatorBorder},
        {"lineHover", lineHover},
        {"menuSelection", menuSelection},
        {"progressBottom", progressBottom},
        {"rowHover", rowHover},
        {"scrollHandle", scrollHandle},
        {"scrollHandleHover", scrollHandleHover},
        {"selection", selection},
        {"softInk", softInk},
        {"splitter", splitter},
        {"sunken", sunken},
        {"tabSelectedBottom", tabSelectedBottom},
        {"tabSelectedTop", tabSelectedTop},
    };
    return colours;
}

// Returns the installed spelling of the first of the three preferred names that is found, compared
// without case, so the preferred order wins over the order of the installed list. Failing that it
// returns the first family with Simplified Chinese support, or else an empty name, which leaves
// the application font's family as it was.
QString chooseUiFamily()
{
    const QStringList installed = QFontDatabase::families();
    for (const QString &wanted :
        {QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"), QStringLiteral("WenQuanYi Micro Hei")})
        for (const QString &family : installed)
            if (family.compare(wanted, Qt::CaseInsensitive) == 0)
                return family;
    const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    return chinese.isEmpty() ? QString() : chinese.first();
}

QPalette darkPalette()
{
    using namespace colour;
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, ink);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, alternateRow);
    palette.setColor(QPalette::ToolTipBase, raised);
    palette.setColor(QPalette::ToolTipText, ink);
    palette.setColor(QPalette::PlaceholderText, mutedInk);
    palette.setColor(QPalette::Text, ink);
    palette.setColor(QPalette::Button, raised);
    palette.setColor(QPalette::ButtonText, ink);
    palette.setColor(QPalette::BrightText, white);
    palette.setColor(QPalette::Light, line);
    palette.setColor(QPalette::Midlight, raised);
    palette.setColor(QPalette::Mid, panel);
    palette.setColor(QPalette::Dark, deep);
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, white);
    palette.setColor(QPalette::Link, accentLight);
    palette.setColor(QPalette::LinkVisited, accent);
    // The two-argument setColor calls above set every colour group, so these Disabled entries must
    // come after them or they would be overwritten.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, mutedInk);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, line);
    return palette;
}

} // namespace

QString styleSheet()
{
    registerThemeResources();
    QFile file(QStringLiteral(":/theme/dark.qss"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("The dark style sheet is missing from the program's resources");
    QString sheet = QString::fromUtf8(file.readAll());
    // Matches letters only and greedily, so "@accentLight" is one name and not "accent" followed
    // by "Light".
    static const QRegularExpression name(QStringLiteral("@([A-Za-z]+)"));
    QString resolved;
    qsizetype copied = 0;
    for (const QRegularExpressionMatch &match : name.globalMatch(sheet)) {
        const auto found = namedColours().find(match.captured(1));
        if (found == namedColours().end())
            throw std::runtime_error(
                "The dark style sheet names an unknown colour: " + match.captured(1).toStdString());
        // Copies the text between the previous match and this one unchanged, then appends the
        // colour as QColor::name gives it; for example "color: @ink;" becomes "color: #e8ebee;".
        resolved += sheet.mid(copied, match.capturedStart() - copied) + found->second.name();
        copied = match.capturedEnd();
    }
    // Appends the tail after the last match; a sheet with no @ names comes back whole.
    return resolved + sheet.mid(copied);
}

void applyDarkTheme(QApplication &app)
{
    // When the Fusion style cannot be created, the current style is kept and the remaining steps
    // still apply.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        app.setStyle(fusion);
    app.setPalette(darkPalette());
    QFont font = app.font();
    const QString family = chooseUiFamily();
    if (!family.isEmpty())
        font.setFamilies({family});
    font.setPointSizeF(9);
    app.setFont(font);
    // If styleSheet throws, the exception leaves this function after the style, palette and font
    // have already been set.
    app.setStyleSheet(styleSheet());
}

} // namespace theme
