// The call of a method declared without a body.
#include <qcos/COSMethod.hpp>

#include <string>

#include "Registry.hpp"

namespace qcos {

void AbstractMethodInfo::invoke(const COSClient* /*client*/, int& nOutArgs, COSValue* /*outArgs*/,
                                int /*nInArgs*/, const COSValue* /*inArgs*/) const {
    nOutArgs = 0;
    hostError("abstractMethodCalled", {std::string(getName())});
}

} // namespace qcos
