#include "HelpText.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

namespace {

// Qt wraps the options' texts within 79 columns: the description keeps to the same.
constexpr qsizetype width = 79;
constexpr qsizetype termIndent = 2;
constexpr qsizetype termGap = 2;
// A term wider than this puts its text on the line below, at this column; help2man reads a text
// there as the term's when it starts at the 20th column or further.
constexpr qsizetype widestColumn = 30;

// `text`'s words in lines of at most `room` characters (a longer word stands alone).
QStringList wrapped(const QString &text, qsizetype room)
{
    QStringList lines;
    QString line;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && line.size() + 1 + word.size() > room) {
            lines << line;
            line.clear();
        }
        line += line.isEmpty() ? word : u' ' + word;
    }
    if (!line.isEmpty())
        lines << line;
    return lines;
}

QString listText(const QList<std::pair<QString, QString>> &items)
{
    qsizetype widest = 0;
    for (const auto &[term, text] : items)
        widest = std::max(widest, term.size());
    const qsizetype column = std::min(termIndent + widest + termGap, widestColumn);
    const QString indent(column, u' ');
    QString result;
    for (const auto &[term, text] : items) {
        const QStringList lines = wrapped(text, width - column);
        QString first = QString(termIndent, u' ') + term;
        if (first.size() + termGap > column) {
            result += first + u'\n';
            first = indent;
        } else {
            first = first.leftJustified(column);
        }
        for (qsizetype i = 0; i < lines.size(); ++i)
            result += (i == 0 ? first : indent) + lines.at(i) + u'\n';
    }
    return result;
}

} // namespace

HelpDescription &HelpDescription::paragraph(const QString &text)
{
    m_blocks.append(Block { text, {} });
    return *this;
}

HelpDescription &HelpDescription::item(const QString &term, const QString &text)
{
    if (m_blocks.isEmpty() || !m_blocks.last().paragraph.isEmpty())
        m_blocks.append(Block {});
    m_blocks.last().items.append({ term, text });
    return *this;
}

QString HelpDescription::text() const
{
    QString result;
    for (qsizetype i = 0; i < m_blocks.size(); ++i) {
        const Block &block = m_blocks.at(i);
        if (block.paragraph.isEmpty()) {
            result += listText(block.items);
            continue;
        }
        // A paragraph that leads into a list stands right above it, as its heading.
        if (i > 0)
            result += u'\n';
        result += wrapped(block.paragraph, width).join(u'\n') + u'\n';
    }
    // Qt adds the line's end.
    result.chop(1);
    return result;
}

QString commandHelp(const QCommandLineParser &parser, const QString &command)
{
    QString help = parser.helpText();
    const QString program = QCoreApplication::instance() ? QCoreApplication::arguments().value(0)
                                                         : QStringLiteral("<executable_name>");
    // The usage line comes first, with the program in it.
    if (const qsizetype at = help.indexOf(program); !program.isEmpty() && at >= 0)
        help.replace(at, program.size(),
            command.isEmpty() ? QStringLiteral("vardel") : QStringLiteral("vardel ") + command);
    return help;
}
