/*
 * One shared list of the five reason tags, built on the first call and returned by reference.
 */
#include "client/gui/widgets/notebookreasons.h"

namespace gui {

const QStringList &notebookReasonTags()
{
    static const QStringList all = {QStringLiteral("概念不清"), QStringLiteral("计算失误"), QStringLiteral("审题不清"),
        QStringLiteral("粗心"), QStringLiteral("不会做")};
    return all;
}

} // namespace gui
