// pemra-tool parse-page: the paper entries the client cuts from a saved list page, one a line:
// kind, head, name, size and full name, tab-separated, in UTF-8.
#include "common/files.h"
#include "formats/scraper.h"
#include "tools/textout.h"
#include "tools/toolcommand.h"

#include <cstdio>

namespace {

int run(const QStringList &args)
{
    if (args.size() != 1) {
        std::fputs("usage: pemra-tool parse-page FILE\n", stderr);
        return 2;
    }
    const std::optional<std::string> page = files::readFile(args[0]);
    if (!page) {
        std::fprintf(stderr, "pemra-tool: cannot read %s\n", qPrintable(args[0]));
        return 1;
    }
    for (const formats::TShiTiNode &node : formats::ParsePage(*page)) {
        std::string line;
        for (const std::string *field :
            {&node.ShiTiKind, &node.ShiTiHead, &node.ShiTiName, &node.ShiTiSize, &node.ShiTiFullName})
            line += (line.empty() ? "" : "\t") + tool::escapedText(*field);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return 0;
}

const tool::Registration registration {{
    "parse-page",
    "  parse-page FILE                print the paper entries of a saved list page: kind, head, name, size,\n"
    "                                 full name, tab-separated",
    run,
}};

} // namespace
