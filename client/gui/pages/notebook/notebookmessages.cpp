/*
 * Turns the core's report of opening the notebook into the words the person reads, with the
 * technical detail kept apart. notebookOpenText picks the sentence by the report's outcome. Two
 * helpers supply the kind of problem and the list of items lost.
 */
#include "client/gui/pages/notebook/notebookmessages.h"

#include <QFileInfo>

namespace gui {

namespace {

// Only NotOurs reads as the wrong kind of file; every other problem kind reads as a damaged file.
QString problemText(const notebook::OpenReport &report)
{
    return report.problem == failure::Kind::NotOurs ? QStringLiteral("文件类型不符") : QStringLiteral("文件已损坏");
}

// "paper：the question's first words", one after the other.
QString lostItems(const std::vector<notebook::ItemSummary> &lost)
{
    QStringList lines;
    for (const notebook::ItemSummary &item : lost) {
        const QString text = item.text.simplified();
        // Runs of whitespace become one space, then anything over 30 characters is cut: a
        // 45-character question shows its first 30 and "…".
        lines << item.paper + QStringLiteral("：") + (text.size() > 30 ? text.left(30) + QStringLiteral("…") : text);
    }
    return lines.join(QStringLiteral("；"));
}

} // namespace

FailureText notebookOpenText(const notebook::OpenReport &report)
{
    using Outcome = notebook::OpenReport::Outcome;
    // A report not worth telling gives an empty FailureText, which stands for nothing to say.
    if (!report.worthTelling())
        return {};
    FailureText words;
    words.detail = report.problemDetail;
    switch (report.outcome) {
    case Outcome::Opened:
    case Outcome::Created:
        break;
    case Outcome::Restored: {
        // An empty setAside means nothing was moved aside, and that is worded as the file having
        // gone missing.
        words.text = report.setAside.isEmpty()
            ? QStringLiteral("错题本文件不见了。")
            : QStringLiteral("错题本文件有问题（%1），已移到 %2 保留。").arg(problemText(report), report.setAside);
        words.text += QStringLiteral("已从备份 %1 恢复，保留了 %2 道题。")
                          .arg(QFileInfo(report.restoredFrom).fileName())
                          .arg(report.itemsKept);
        // lostUnknown wins over the list, so lost items are named only when the core knows them.
        if (report.lostUnknown)
            words.text += QStringLiteral("备份之后的改动已丢失。");
        else if (report.lost.empty())
            words.text += QStringLiteral("没有丢失题目。");
        else
            words.text += QStringLiteral("丢失了 %1 道题：%2").arg(report.lost.size()).arg(lostItems(report.lost));
        return words;
    }
    case Outcome::StartedEmpty:
        words.text = QStringLiteral("错题本文件有问题（%1），已移到 %2 保留。没有可用的备份，已新建一个空的错题本。")
                         .arg(problemText(report), report.setAside);
        return words;
    }
    // Reached only for an outcome outside the enum's values.
    return {};
}

} // namespace gui
