// Bases of the framework's method infos, the signature builders they use, and member lookups.
#pragma once

#include <memory>
#include <string>

#include <qcos/COSClass.hpp>
#include <qcos/COSMethod.hpp>
#include <soqcos/MethodInfo.hpp>

namespace soqcos {

class CommonCI;

// Base of every method info of the library. The derived constructor fills the signature; the
// body of the method is the derived class's `invoke`. Method infos are allocated with
// qcos::COSMethodInfo's operator new and owned by the class they are added to.
class CommonMIBase : public qcos::COSMethodInfo {
public:
    CommonMIBase(const char* name, qcos::COSClass* definingClass);
    // Destroys the signature, then the name.
    ~CommonMIBase() override;

    const char* getName() const override { return name_.c_str(); }
    // "<name> method"; valid while the method info lives.
    const char* getDescription() const override { return description_.c_str(); }
    const qcos::COSMethodSignature* getSignature() const override { return signature_.get(); }
    bool isExternallyCallable() const override { return true; }

    // The class being defined when the method info was made (not owned).
    qcos::COSClass* definingClass() const { return definingClass_; }

protected:
    // Takes ownership of the signature (replacing an earlier one).
    void setSignature(std::unique_ptr<qcos::COSMethodSignature> signature) {
        signature_ = std::move(signature);
    }
    void setSignature(qcos::COSMethodSignature* signature) {
        signature_.reset(signature);
    }

private:
    qcos::COSString name_;
    std::unique_ptr<qcos::COSMethodSignature> signature_;
    qcos::COSClass* definingClass_;
    std::string description_;
};

// A method info made by a class info inside its define hook: the defining class and the
// definition context come from that class info.
class CommonMI : public CommonMIBase {
public:
    CommonMI(const char* name, const CommonCI* owner);

    // The definition context the owning class info's define hook received (not owned).
    const qcos::COSClient* definitionContext() const { return definitionContext_; }

private:
    const qcos::COSClient* definitionContext_;
};

// () -> (outputs "any" varargout). Owned by the caller.
qcos::COSMethodSignature* createVarArgOutSignature();

// The argument type of the object in the library's signatures.
constexpr const char* kObjectArgumentType = "quarn.system.SystemImpl scalar";
// A new, empty signature.
std::unique_ptr<qcos::COSMethodSignature> newSignature();
// ("obj" : the object) -> (), the signature of most methods that take only the object.
std::unique_ptr<qcos::COSMethodSignature> createObjectOnlySignature();

// The first method (property) of the class's member list whose name equals `name` exactly;
// a null pointer when there is none.
qcos::COSInterfacePtr findMethodInfoByName(const qcos::COSClass* cls, const std::string& name);
qcos::COSInterfacePtr findPropertyInfoByName(const qcos::COSClass* cls, const std::string& name);
qcos::COSInterfacePtr findPropertyInfoByName(const qcos::COSClass* cls,
                                             const qcos::COSNameID& name);
qcos::COSInterfacePtr findPropertyInfoByName(const qcos::COSClass* cls, const char* name);

} // namespace soqcos
