// Shared checks and conversions of argument and result values.
#include "core/ValueChecks.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <foundation/except.hpp>
#include <sysobj/ErrorHandling.hpp>
#include <sysobj/SysObj.hpp>

#include "core/CatalogMessages.hpp"

namespace soqcos {

void markInputsNotReusable(int nInArgs, const qcos::COSValue* inArgs) {
    for (int i = 1; i < nInArgs; ++i) {
        qxSetReusable(inArgs[i].array(), false);
    }
}

void requireInputAfterObject(int nInArgs, const qcos::COSValue* inArgs, const char* method) {
    if (nInArgs < 2) {
        sysobj::SysObj::checkEnoughInputs(nInArgs >= 1 ? qxGetClassName(inArgs[0].array())
                                                       : std::string(),
                                          method, 1, nInArgs >= 1 ? nInArgs - 1 : 0);
    }
}

std::string nameInputText(const qxArray* name, const char* method) {
    if (name == nullptr || !qxIsChar(name)) {
        throw foundation::core::except::InternalError(std::string(method) +
                                                      " was given a name that is not text");
    }
    return qxArrayToUTF8(name);
}

bool isIntegerInRange(double x, int lo, int hi) {
    return std::isfinite(x) && static_cast<double>(lo) <= x && x <= static_cast<double>(hi) &&
           x == std::floor(x);
}

bool isIntegerValueAtLeast(double x, int lo) {
    return isIntegerInRange(x, lo, std::numeric_limits<int>::max());
}

int truncateToInt(double x) {
    if (std::isnan(x)) {
        return 0;
    }
    if (x <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    if (x >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(x);
}

bool isRealNumericScalar(const qxArray* a) {
    return qxIsScalar(a) && qxIsNumeric(a) && !qxIsComplex(a) && !qxIsSparse(a);
}

bool isIntegerScalarInRange(const qxArray* a, int lo, int hi) {
    return isRealNumericScalar(a) && isIntegerInRange(qxGetScalar(a), lo, hi);
}

bool isIntegerScalarAtLeast(const qxArray* a, int lo) {
    return isIntegerScalarInRange(a, lo, std::numeric_limits<int>::max());
}

bool isFiniteScalarOrLogical(const qxArray* a) {
    if (!qxIsScalar(a) || qxIsSparse(a)) {
        return false;
    }
    if (qxIsLogical(a)) {
        return true;
    }
    return qxIsNumeric(a) && !qxIsComplex(a) && std::isfinite(qxGetScalar(a));
}

qxArray* toLogicalScalar(qxArray* a) {
    matrix::unique_array owned(a);
    if (!isFiniteScalarOrLogical(owned.get())) {
        return nullptr;
    }
    if (qxIsLogical(owned.get())) {
        return owned.release();
    }
    return qxMustBe(owned.get(), qxLOGICAL_CLASS);
}

qxArray* toLogicalScalarOrError(qxArray* a, const resource_core::BaseMsgID& msg) {
    qxArray* result = toLogicalScalar(a);
    if (result == nullptr) {
        sysObjHandleError(msg, true);
    }
    return result;
}

qxArray* toLogicalScalarOrError(qxArray* a, const resource_core::BaseMsgID& msg,
                                const std::string& className) {
    qxArray* result = toLogicalScalar(a);
    if (result == nullptr) {
        sysObjHandleError(msg, className, true);
    }
    return result;
}

qxArray* mustBeLogical(qxArray* a) {
    matrix::unique_array owned(a);
    if (qxIsLogicalScalar(owned.get())) {
        return owned.release();
    }
    return qxMustBe(owned.get(), qxLOGICAL_CLASS);
}

void errorInvalidStringContents(const std::string& text) {
    sysObjHandleError(QUARN::system::invalidStringContents(text), true);
}

} // namespace soqcos
