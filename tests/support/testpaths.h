// Where tests find the data made outside the project and the staged installation.
#pragma once

#include <QString>

namespace testpaths {

// ../shared/testdata of the checkout, as the build found it.
QString testDataDir();

// The portable installation folder staged by the build.
QString stageDir();

} // namespace testpaths
