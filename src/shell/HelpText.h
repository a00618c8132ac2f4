#pragma once

#include <QList>
#include <QString>

#include <utility>

class QCommandLineParser;

// The description a command's --help opens with, laid out for a terminal of 80 columns and for
// the manual page help2man makes of it: paragraphs wrapped and separated by blank lines, and
// lists whose items each stand on lines of their own, the term indented and its text beside it,
// wrapped under itself. Consecutive items make one list, their texts in one column.
class HelpDescription {
public:
    HelpDescription &paragraph(const QString &text);
    HelpDescription &item(const QString &term, const QString &text);

    QString text() const;

private:
    struct Block {
        QString paragraph; // empty for a list
        QList<std::pair<QString, QString>> items;
    };
    QList<Block> m_blocks;
};

// The parser's help for `vardel` (`command` empty) or `vardel <command>`: Qt names the program by
// the path it was started as, or by a placeholder without an application object.
QString commandHelp(const QCommandLineParser &parser, const QString &command);
