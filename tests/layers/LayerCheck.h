#pragma once

// Holds a source tree to the table of layers a document states. The table is every Markdown
// table with a "folder" and a "may include" column: a row's folder is the one name in backticks
// of its "folder" cell; the names in backticks of its "may include" cell are folders ("server")
// or single headers of a folder ("module/VNmIcimp.h"); any other text is for people. A folder
// may include its own headers, those of the folders and headers it names, and whatever those may
// include in turn, as a target sees what the targets it links see.
//
// A folder is a directory under the source root that holds sources (.h, .cpp, .c, .ui). An
// include is a line's #include "..." or <...>, or a form's <header>, resolved by the header's
// name among every folder's files (a form's generated ui_<name>.h and a source's <name>.moc
// belong to the folder of the form or the source). A quoted include that names no header of the
// tree is a finding: it would reach past the folders; one in angle brackets is a library's.
// Every finding is one line naming the file and line it is about.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTextStream>

#include <utility>

namespace LayerCheck {

// One row of the table: the folder, the folders and headers it names, the document's line.
struct Row {
    QString folder;
    QStringList folders;
    QStringList headers; // "folder/Header.h"
    int line = 0;
};

struct Table {
    QList<Row> rows;
    QStringList faults; // the rows that cannot be read as the table means them
};

inline QStringList readLines(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return {};
    }
    QStringList lines;
    QTextStream stream(&file);
    while (!stream.atEnd())
        lines << stream.readLine();
    return lines;
}

inline QStringList cellsOf(const QString &line)
{
    QString inner = line.trimmed();
    if (!inner.startsWith(u'|'))
        return {};
    inner.remove(0, 1);
    if (inner.endsWith(u'|'))
        inner.chop(1);
    QStringList cells = inner.split(u'|');
    for (QString &cell : cells)
        cell = cell.trimmed();
    return cells;
}

inline QStringList quotedNames(const QString &cell)
{
    static const QRegularExpression backticks(QStringLiteral("`([^`]+)`"));
    QStringList names;
    for (const QRegularExpressionMatch &match : backticks.globalMatch(cell))
        names << match.captured(1).trimmed();
    return names;
}

inline Table readTable(const QString &documentPath)
{
    Table table;
    const QString document = QFileInfo(documentPath).fileName();
    QString error;
    const QStringList lines = readLines(documentPath, &error);
    if (!error.isEmpty()) {
        table.faults << error;
        return table;
    }
    qsizetype folderColumn = -1;
    qsizetype includeColumn = -1;
    QSet<QString> seen;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList cells = cellsOf(lines.at(i));
        if (cells.isEmpty()) {
            folderColumn = includeColumn = -1; // the table ended
            continue;
        }
        if (folderColumn < 0) {
            QStringList headings;
            for (const QString &cell : cells)
                headings << cell.toLower();
            if (headings.contains(u"folder") && headings.contains(u"may include")) {
                folderColumn = headings.indexOf(u"folder");
                includeColumn = headings.indexOf(u"may include");
                ++i; // the line under the headings
            }
            continue;
        }
        const int line = int(i) + 1;
        const QStringList named = quotedNames(cells.value(folderColumn));
        if (named.size() != 1) {
            table.faults << QStringLiteral("%1:%2: the row names %3 folders in backticks, not one")
                                .arg(document)
                                .arg(line)
                                .arg(named.size());
            continue;
        }
        Row row { named.first(), {}, {}, line };
        if (seen.contains(row.folder)) {
            table.faults << QStringLiteral("%1:%2: `%3` has a row already")
                                .arg(document)
                                .arg(line)
                                .arg(row.folder);
            continue;
        }
        seen.insert(row.folder);
        for (const QString &name : quotedNames(cells.value(includeColumn))) {
            if (name.endsWith(QLatin1String(".h")))
                row.headers << name;
            else
                row.folders << name;
        }
        table.rows << row;
    }
    if (table.rows.isEmpty() && table.faults.isEmpty())
        table.faults << QStringLiteral(
            "%1: no table with a \"folder\" and a \"may include\" column")
                            .arg(document);
    return table;
}

inline bool isSource(const QString &name)
{
    return name.endsWith(QLatin1String(".h")) || name.endsWith(QLatin1String(".cpp"))
        || name.endsWith(QLatin1String(".c")) || name.endsWith(QLatin1String(".ui"));
}

// The folders of the tree, as paths relative to its root, and their sources, sorted.
inline QMap<QString, QStringList> sourcesByFolder(const QString &sourceRoot)
{
    QMap<QString, QStringList> folders;
    const QDir root(sourceRoot);
    QDirIterator it(sourceRoot, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        const QString folder = root.relativeFilePath(file.path());
        if (isSource(file.fileName()) && folder != u".")
            folders[folder] << file.fileName();
    }
    for (QStringList &files : folders)
        files.sort();
    return folders;
}

// What each folder may include, through the rows it names; a circle of rows is a fault.
class Reach {
public:
    explicit Reach(const Table &table)
    {
        for (const Row &row : table.rows)
            m_rows.insert(row.folder, row);
    }

    // The folders and the single headers `folder` may include, itself included.
    QSet<QString> of(const QString &folder, QStringList *faults)
    {
        if (m_done.contains(folder))
            return m_done.value(folder);
        if (m_path.contains(folder)) {
            const QStringList circle = m_path.mid(m_path.indexOf(folder)) << folder;
            const QString text = circle.join(QLatin1String(" -> "));
            if (!faults->contains(QStringLiteral("the table goes round: %1").arg(text)))
                *faults << QStringLiteral("the table goes round: %1").arg(text);
            return { folder };
        }
        m_path << folder;
        QSet<QString> reach { folder };
        const Row row = m_rows.value(folder);
        for (const QString &header : row.headers)
            reach.insert(header);
        for (const QString &named : row.folders)
            reach.unite(of(named, faults));
        m_path.removeLast();
        m_done.insert(folder, reach);
        return reach;
    }

private:
    QHash<QString, Row> m_rows;
    QHash<QString, QSet<QString>> m_done;
    QStringList m_path;
};

struct Include {
    int line = 0;
    QString name;
    bool quoted = true;
};

// The includes of one source; `error` is set when it cannot be read.
inline QList<Include> includesOf(const QString &path, QString *error)
{
    static const QRegularExpression directive(
        QStringLiteral("^\\s*#\\s*include\\s*([\"<])([^\">]+)[\">]"));
    static const QRegularExpression formHeader(
        QStringLiteral("<header(\\s+location=\"(global|local)\")?>([^<]+)</header>"));
    const QStringList lines = readLines(path, error);
    QList<Include> includes;
    const bool form = path.endsWith(QLatin1String(".ui"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (form) {
            for (const QRegularExpressionMatch &match : formHeader.globalMatch(lines.at(i)))
                includes << Include { int(i) + 1, match.captured(3).trimmed(),
                    match.captured(2) != u"global" };
        } else if (const QRegularExpressionMatch match = directive.match(lines.at(i));
                   match.hasMatch()) {
            includes << Include { int(i) + 1, match.captured(2).trimmed(),
                match.captured(1) == u"\"" };
        }
    }
    return includes;
}

// Which folders hold a header of that name: every file of every folder, the forms' generated
// headers and the sources' generated .moc files.
inline QHash<QString, QStringList> holders(const QMap<QString, QStringList> &folders)
{
    QHash<QString, QStringList> holders;
    for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
        for (const QString &file : it.value()) {
            holders[file] << it.key();
            const QFileInfo info(file);
            if (file.endsWith(QLatin1String(".ui")))
                holders[QStringLiteral("ui_%1.h").arg(info.completeBaseName())] << it.key();
            else if (file.endsWith(QLatin1String(".cpp")))
                holders[info.completeBaseName() + QLatin1String(".moc")] << it.key();
        }
    }
    return holders;
}

// The findings of holding the tree under `sourceRoot` to the table of `documentPath`: faults of
// the table, folders it names that the tree lacks and the reverse, and every include of a
// folder's sources that its row does not allow. Empty when the two agree.
inline QStringList findings(const QString &sourceRoot, const QString &documentPath)
{
    const Table table = readTable(documentPath);
    QStringList findings = table.faults;
    const QString document = QFileInfo(documentPath).fileName();
    const QString rootName = QDir(sourceRoot).dirName();
    const QMap<QString, QStringList> folders = sourcesByFolder(sourceRoot);
    const QHash<QString, QStringList> headerHolders = holders(folders);

    QSet<QString> documented;
    for (const Row &row : table.rows) {
        documented.insert(row.folder);
        if (!folders.contains(row.folder))
            findings << QStringLiteral("%1:%2: `%3` is no folder of %4")
                            .arg(document)
                            .arg(row.line)
                            .arg(row.folder, rootName);
        for (const QString &named : row.folders) {
            if (!folders.contains(named))
                findings << QStringLiteral("%1:%2: `%3` may include `%4`, which is no folder of %5")
                                .arg(document)
                                .arg(row.line)
                                .arg(row.folder, named, rootName);
        }
        for (const QString &header : row.headers) {
            const QFileInfo info(header);
            if (!folders.value(info.path()).contains(info.fileName()))
                findings << QStringLiteral("%1:%2: `%3` may include `%4`, which is no header of %5")
                                .arg(document)
                                .arg(row.line)
                                .arg(row.folder, header, rootName);
        }
    }
    for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
        if (!documented.contains(it.key()))
            findings << QStringLiteral("%1/%2 holds sources but has no row in %3")
                            .arg(rootName, it.key(), document);
    }

    Reach reach(table);
    QStringList circles;
    for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
        const QString &folder = it.key();
        if (!documented.contains(folder))
            continue;
        const QSet<QString> allowed = reach.of(folder, &circles);
        for (const QString &file : it.value()) {
            const QString shown = QStringLiteral("%1/%2/%3").arg(rootName, folder, file);
            QString error;
            const QList<Include> includes
                = includesOf(QDir(sourceRoot).filePath(folder + u'/' + file), &error);
            if (!error.isEmpty())
                findings << error;
            for (const Include &include : includes) {
                const QString name = QFileInfo(include.name).fileName();
                const QStringList candidates = headerHolders.value(name);
                if (candidates.contains(folder))
                    continue;
                if (candidates.isEmpty()) {
                    if (include.quoted)
                        findings << QStringLiteral("%1:%2: \"%3\" is no header of %4")
                                        .arg(shown)
                                        .arg(include.line)
                                        .arg(include.name, rootName);
                    continue;
                }
                if (candidates.size() > 1) {
                    findings << QStringLiteral("%1:%2: \"%3\" is a header of %4 alike")
                                    .arg(shown)
                                    .arg(include.line)
                                    .arg(include.name, candidates.join(QLatin1String(" and ")));
                    continue;
                }
                const QString holder = candidates.first();
                if (!allowed.contains(holder) && !allowed.contains(holder + u'/' + name))
                    findings << QStringLiteral("%1:%2: %3 may not include %4 (%5)")
                                    .arg(shown)
                                    .arg(include.line)
                                    .arg(folder, holder, include.name);
            }
        }
    }
    for (const QString &circle : circles)
        findings << QStringLiteral("%1: %2").arg(document, circle);
    return findings;
}

// The findings of holding the table of `documentPath` to the links CMake records in
// `linkedPath` (lines "folder: linked-folder ..."): each row must name exactly the folders its
// targets link. Single headers are not links, and folders without a row are findings() own.
inline QStringList linkFindings(const QString &documentPath, const QString &linkedPath)
{
    const Table table = readTable(documentPath);
    QStringList findings = table.faults;
    const QString document = QFileInfo(documentPath).fileName();
    QString error;
    const QStringList lines = readLines(linkedPath, &error);
    if (!error.isEmpty())
        return findings << error;
    QHash<QString, QStringList> linked;
    for (const QString &line : lines) {
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0)
            linked.insert(
                line.left(colon).trimmed(), line.mid(colon + 1).split(u' ', Qt::SkipEmptyParts));
    }
    for (const Row &row : table.rows) {
        QStringList links = linked.value(row.folder);
        links.sort();
        QStringList named = row.folders;
        named.sort();
        for (const QString &link : std::as_const(links)) {
            if (!named.contains(link))
                findings << QStringLiteral("%1:%2: `%3` links `%4`, which its row does not name")
                                .arg(document)
                                .arg(row.line)
                                .arg(row.folder, link);
        }
        for (const QString &name : std::as_const(named)) {
            if (!links.contains(name))
                findings << QStringLiteral("%1:%2: `%3` may include `%4`, but does not link it")
                                .arg(document)
                                .arg(row.line)
                                .arg(row.folder, name);
        }
    }
    return findings;
}

} // namespace LayerCheck
