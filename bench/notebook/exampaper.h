// The paper the notebook's benchmarks keep questions of: 100 questions on 5 pages, each its stem
// and a line of options.
#pragma once

#include "site/movies.h"

#include <vector>

namespace benchnotebook {

inline std::vector<site::MoviePage> questionPages()
{
    std::vector<site::MoviePage> pages;
    for (int page = 0; page < 5; ++page) {
        site::MoviePage p {QStringLiteral("2024年中考数学模拟卷 第%1页").arg(page + 1), {}};
        for (int q = 0; q < 20; ++q) {
            const int n = page * 20 + q + 1;
            p.lines << QStringLiteral("%1．已知函数的定义域是全体实数，求函数的最小值。").arg(n)
                    << QStringLiteral("A．%1 B．%2 C．%3 D．%4").arg(n).arg(n + 1).arg(n + 2).arg(n + 3);
        }
        pages.push_back(p);
    }
    return pages;
}

} // namespace benchnotebook
