/*
 * Both locations come from environment variables, empty when a variable is unset.
 */
#include "tests/support/testpaths.h"

#include <QtGlobal>

namespace testpaths {

QString testDataDir()
{
    return qEnvironmentVariable("PEMRA_TESTDATA_DIR");
}

QString stageDir()
{
    return qEnvironmentVariable("PEMRA_STAGE_DIR");
}

} // namespace testpaths
