// The setup sequence of a System object: the method-info base shared by "setup" and
// "doElaborate", and the method info of "setup".
#pragma once

#include <qcos/COSValue.hpp>
#include <soqcos/Export.hpp>
#include <soqcos/Instance.hpp>

#include "core/ClassInfos.hpp"
#include "core/Instance.hpp"
#include "core/MethodInfo.hpp"
#include "core/SystemInterfaceClass.hpp"

namespace soqcos {

// Base of the method infos whose body sets an object up: setupCore validates the properties,
// fixes the numbers of inputs and outputs, records which input formats may change,
// validates the inputs and records in the SysObj everything that later calls compare against.
// It stops before the author's setupImpl and does not lock the object.
class SOQCOS_EXPORT SystemInterfaceSetupCore : public CommonMI {
public:
    SystemInterfaceSetupCore(const char* name, const CommonCI* owner);
    ~SystemInterfaceSetupCore() override;
    // A method info owns its signature and belongs to the class it is added to; it is neither
    // copied nor moved.
    SystemInterfaceSetupCore(const SystemInterfaceSetupCore&) = delete;
    SystemInterfaceSetupCore& operator=(const SystemInterfaceSetupCore&) = delete;

protected:
    // `inArgs[0]` is the object; the rest are the sample inputs.
    virtual void setupCore(impl::Instance* instance, int nInArgs,
                           const qcos::COSValue* inArgs) const;
    void setupCore(Instance* instance, int nInArgs, const qcos::COSValue* inArgs) const;
};

// The table row "setup" (sealed, hidden; the object and variable inputs, no outputs).
CommonMI* createUserSetupMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);

} // namespace soqcos
