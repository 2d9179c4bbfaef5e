// The exported base of the method infos whose body sets a System object up.
#pragma once

#include <qcos/COSValue.hpp>
#include <soqcos/Export.hpp>
#include <soqcos/Instance.hpp>
#include <soqcos/MethodInfoBases.hpp>

namespace soqcos {

namespace impl {
class Instance;
}

// Base of the method infos whose body sets an object up ("setup" and "doElaborate"): setupCore
// validates the properties, fixes the numbers of inputs and outputs, records which input
// formats may change, validates the inputs and records in the SysObj everything that later
// calls compare against. It stops before the author's setupImpl and does not lock the object.
class SOQCOS_EXPORT SystemInterfaceSetupCore : public CommonMI {
public:
    SystemInterfaceSetupCore(const char* name, const CommonCI* owner);
    ~SystemInterfaceSetupCore() override;
    // A copy has the name and the two registration words (the defining class and the
    // definition context) and a signature of its own equal to the other's; a move takes the
    // other's signature over. The library itself never copies or moves a method info: one
    // belongs to the class it is added to.
    SystemInterfaceSetupCore(const SystemInterfaceSetupCore& other);
    SystemInterfaceSetupCore(SystemInterfaceSetupCore&& other) noexcept;
    SystemInterfaceSetupCore& operator=(const SystemInterfaceSetupCore& other);
    SystemInterfaceSetupCore& operator=(SystemInterfaceSetupCore&& other) noexcept;

protected:
    // `inArgs[0]` is the object; the rest are the sample inputs.
    virtual void setupCore(impl::Instance* instance, int nInArgs,
                           const qcos::COSValue* inArgs) const;
    // The same sequence for the exported handle's implementation.
    void setupCore(Instance* instance, int nInArgs, const qcos::COSValue* inArgs) const;
};

} // namespace soqcos
