#pragma once
// Late binding, as the host's automation runtime offers it: variants, objects invoked by member name,
// HRESULTs, the exceptions a failed call raises, per-thread error information, class factories and
// the creation of an in-process server by its ProgID. This header is the whole contract; the host
// stand-in and the library both build on it and nothing else.

#include <QAnyStringView>
#include <QString>

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace automation {

using HRESULT = std::int32_t;
using DISPID = std::int32_t;
using LCID = std::uint32_t;

constexpr HRESULT MakeHResult(std::uint32_t v) { return static_cast<HRESULT>(v); }
inline bool Succeeded(HRESULT hr) { return hr >= 0; }
inline bool Failed(HRESULT hr) { return hr < 0; }

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002);
inline constexpr HRESULT E_POINTER = MakeHResult(0x80004003);
inline constexpr HRESULT E_ABORT = MakeHResult(0x80004004);
inline constexpr HRESULT E_FAIL = MakeHResult(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = MakeHResult(0x8000FFFF);
inline constexpr HRESULT E_ACCESSDENIED = MakeHResult(0x80070005);
inline constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057);
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeHResult(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHResult(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeHResult(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHResult(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHResult(0x80020006);
inline constexpr HRESULT DISP_E_BADVARTYPE = MakeHResult(0x80020008);
inline constexpr HRESULT DISP_E_EXCEPTION = MakeHResult(0x80020009);
inline constexpr HRESULT DISP_E_OVERFLOW = MakeHResult(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = MakeHResult(0x8002000B);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHResult(0x8002000E);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHResult(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHResult(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHResult(0x80040154);
inline constexpr HRESULT CO_E_CLASSSTRING = MakeHResult(0x800401F3);
inline constexpr HRESULT CO_E_DLLNOTFOUND = MakeHResult(0x8004F00B);
inline constexpr HRESULT SELFREG_E_CLASS = MakeHResult(0x80040201);
inline constexpr HRESULT SELFREG_E_TYPELIB = MakeHResult(0x80040200);

// Invoke flags; a late-bound "method" call is invoked as method and property get at once.
inline constexpr std::uint16_t DISPATCH_METHOD = 1;
inline constexpr std::uint16_t DISPATCH_PROPERTYGET = 2;
inline constexpr std::uint16_t DISPATCH_PROPERTYPUT = 4;

enum VarType : std::uint16_t {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_UI4 = 19,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
};

struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};

    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", braces optional; nullopt when malformed.
    static std::optional<GUID> FromString(QStringView text);
    QString ToString() const; // upper case, with braces
    friend bool operator==(const GUID&, const GUID&) = default;
};

extern const GUID IID_IUnknown;
extern const GUID IID_IDispatch;
extern const GUID IID_IClassFactory;

// Reference counting as the component model does it; the object deletes itself at zero.
class IUnknown {
public:
    IUnknown() = default;
    IUnknown(const IUnknown&) = delete;
    IUnknown& operator=(const IUnknown&) = delete;
    virtual ~IUnknown() = default;

    virtual HRESULT QueryInterface(const GUID& iid, void** out);
    void AddRef() noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
    void Release() noexcept
    {
        if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

private:
    std::atomic<long> refs_{0};
};

// Intrusive smart pointer over IUnknown-derived objects.
template <class T> class Ptr {
public:
    Ptr() noexcept = default;
    Ptr(std::nullptr_t) noexcept {}
    Ptr(T* p) noexcept : p_(p) { if (p_) p_->AddRef(); }
    Ptr(const Ptr& o) noexcept : Ptr(o.p_) {}
    Ptr(Ptr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ptr(const Ptr<U>& o) noexcept : Ptr(static_cast<T*>(o.get())) {}
    ~Ptr() { if (p_) p_->Release(); }
    Ptr& operator=(Ptr o) noexcept { std::swap(p_, o.p_); return *this; }
    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    friend bool operator==(const Ptr& a, const Ptr& b) noexcept { return a.p_ == b.p_; }

private:
    T* p_ = nullptr;
};

template <class T, class... A> Ptr<T> MakePtr(A&&... a) { return Ptr<T>(new T(std::forward<A>(a)...)); }
// Down-cast of an interface pointer whose class is known.
template <class T, class U> Ptr<T> PtrCast(const Ptr<U>& p) { return Ptr<T>(static_cast<T*>(p.get())); }

class IDispatch;
class Variant;

struct ExcepInfo {
    HRESULT scode = 0;
    QString source;
    QString description;
    QString helpFile;
    std::uint32_t helpContext = 0;
};

// Arrays of one element type with a lower bound: doubles, 16-bit integers, variants, objects.
struct SafeArray {
    using Doubles = std::vector<double>;
    using Shorts = std::vector<std::int16_t>;
    using Variants = std::vector<Variant>;
    using Objects = std::vector<Ptr<IDispatch>>;
    std::int32_t lowBound = 0;
    std::variant<Doubles, Shorts, Variants, Objects> data;

    VarType ElementType() const;
    std::int32_t Length() const;
};

class Variant {
public:
    Variant() noexcept = default;
    Variant(std::int32_t v) noexcept : vt_(VT_I4) { i4_ = v; }
    Variant(double v) noexcept : vt_(VT_R8) { r8_ = v; }
    Variant(bool v) noexcept : vt_(VT_BOOL) { bool_ = v; }
    Variant(QString v) : vt_(VT_BSTR), str_(std::move(v)) {}
    Variant(const char* v) : Variant(QString::fromUtf8(v)) {}
    Variant(const char16_t* v) : Variant(QString::fromUtf16(v)) {}
    // An object: VT_DISPATCH for automation objects, VT_UNKNOWN for plain interface pointers.
    template <class T>
        requires std::is_base_of_v<IUnknown, T>
    Variant(const Ptr<T>& v) noexcept : vt_(std::is_base_of_v<IDispatch, T> ? VT_DISPATCH : VT_UNKNOWN), unk_(v.get())
    {
    }

    static Variant I2(std::int16_t v);
    static Variant UI4(std::uint32_t v);
    static Variant Error(HRESULT scode);
    static Variant Null();
    static Variant Omitted() { return Error(DISP_E_PARAMNOTFOUND); }
    static Variant ByRef(Variant* target); // VT_BYREF | VT_VARIANT
    static Variant Array(SafeArray array);
    static Variant Doubles(std::vector<double> values, std::int32_t lowBound = 0);
    static Variant Shorts(std::vector<std::int16_t> values, std::int32_t lowBound = 0);
    static Variant Variants(std::vector<Variant> values, std::int32_t lowBound = 0);
    static Variant Objects(std::vector<Ptr<IDispatch>> values, std::int32_t lowBound = 0);

    std::uint16_t Type() const noexcept { return vt_; }
    // The variant a by-reference variant points at; the variant itself otherwise.
    const Variant& Deref() const noexcept { return vt_ == (VT_BYREF | VT_VARIANT) ? ref_->Deref() : *this; }
    Variant* RefTarget() const noexcept { return vt_ == (VT_BYREF | VT_VARIANT) ? ref_ : nullptr; }

    bool IsEmpty() const noexcept { return Deref().vt_ == VT_EMPTY; }
    // Empty, or an object reference that holds no object: what callers call "clear".
    bool IsClear() const noexcept;
    bool IsOmitted() const noexcept;
    bool IsArray() const noexcept { return (Deref().vt_ & VT_ARRAY) != 0; }
    bool IsObject() const noexcept { return Deref().vt_ == VT_DISPATCH && Deref().unk_; }

    // Conversions with the runtime's rules; a value that does not convert raises EVariantTypeCastError.
    std::int32_t ToInt() const;
    std::uint32_t ToUInt() const;
    double ToDouble() const;
    bool ToBool() const;
    QString ToString() const;
    Ptr<IDispatch> ToDispatch() const;
    Ptr<IUnknown> ToUnknown() const;
    HRESULT ErrorCode() const; // of a VT_ERROR

    const SafeArray& ArrayData() const;                 // raises when not an array
    std::int32_t LowBound() const { return ArrayData().lowBound; }
    std::int32_t HighBound() const { return ArrayData().lowBound + ArrayData().Length() - 1; }
    Variant Element(std::int32_t index) const;          // by array index (bounds included)
    std::vector<double> ToDoubles() const;              // every element as a double

    // Late-bound calls: one name lookup and one Invoke per call.
    template <class... A> Variant Call(QAnyStringView name, A&&... args) const
    {
        Variant a[] = {Variant(std::forward<A>(args))..., Variant()};
        return InvokeByName(DISPATCH_METHOD | DISPATCH_PROPERTYGET, name, std::span<const Variant>(a, sizeof...(A)));
    }
    template <class... A> Variant Get(QAnyStringView name, A&&... args) const
    {
        Variant a[] = {Variant(std::forward<A>(args))..., Variant()};
        return InvokeByName(DISPATCH_PROPERTYGET, name, std::span<const Variant>(a, sizeof...(A)));
    }
    // The last argument is the new value.
    template <class... A> void Put(QAnyStringView name, A&&... args) const
    {
        Variant a[] = {Variant(std::forward<A>(args))...};
        InvokeByName(DISPATCH_PROPERTYPUT, name, std::span<const Variant>(a, sizeof...(A)));
    }
    Variant InvokeByName(std::uint16_t flags, QAnyStringView name, std::span<const Variant> args) const;

    // Deep identity: same type and value (arrays element by element, objects by pointer).
    friend bool operator==(const Variant& a, const Variant& b);

private:
    std::uint16_t vt_ = VT_EMPTY;
    union {
        std::int64_t raw_ = 0;
        std::int16_t i2_;
        std::int32_t i4_;
        std::uint32_t ui4_;
        double r8_;
        bool bool_;
        HRESULT scode_;
        Variant* ref_;
    };
    QString str_;
    Ptr<IUnknown> unk_;
    std::shared_ptr<const SafeArray> array_;
};

// The member-name interface of every automation object.
class IDispatch : public IUnknown {
public:
    HRESULT QueryInterface(const GUID& iid, void** out) override;
    virtual HRESULT GetIDsOfNames(QAnyStringView name, LCID lcid, DISPID* id) = 0;
    // Arguments in their natural order; out arguments are by-reference variants.
    virtual HRESULT Invoke(DISPID id, std::uint16_t flags, std::span<const Variant> args, Variant* result,
                           ExcepInfo* excep) = 0;
};

// Exceptions of the runtime, in the hierarchy its callers tell apart.
class Exception : public std::exception {
public:
    explicit Exception(QString message, int helpContext = 0);
    const QString& Message() const noexcept { return message_; }
    int HelpContext() const noexcept { return helpContext_; }
    const char* what() const noexcept override { return utf8_.c_str(); }

private:
    QString message_;
    int helpContext_;
    std::string utf8_;
};
// A silent stop.
class EAbort : public Exception { using Exception::Exception; };
// The object has no member of that name.
class EOleError : public Exception { using Exception::Exception; };
class EOleSysError : public EOleError {
public:
    EOleSysError(QString message, HRESULT errorCode, int helpContext = 0);
    HRESULT ErrorCode() const noexcept { return errorCode_; }

private:
    HRESULT errorCode_;
};
// The object raised an error in the member (DISP_E_EXCEPTION): its description, source and code.
class EOleException : public EOleSysError {
public:
    EOleException(QString message, HRESULT errorCode, QString source, QString helpFile = {}, int helpContext = 0);
    const QString& Source() const noexcept { return source_; }
    const QString& HelpFile() const noexcept { return helpFile_; }

private:
    QString source_;
    QString helpFile_;
};
class EVariantError : public Exception { using Exception::Exception; };
class EVariantInvalidOpError : public EVariantError { using EVariantError::EVariantError; };
class EVariantTypeCastError : public EVariantError { using EVariantError::EVariantError; };
class EVariantOverflowError : public EVariantError { using EVariantError::EVariantError; };
class EVariantBadIndexError : public EVariantError { using EVariantError::EVariantError; };

// Copies a variant, resolving a by-reference one to its value, as the runtime's copy does.
HRESULT VariantCopyInd(Variant& dest, const Variant& source);
namespace testing {
// Makes the next VariantCopyInd fail with the code (tests of what a failed copy leads to).
void FailNextVariantCopy(HRESULT hr);
} // namespace testing

// The text the system gives a failing HRESULT.
QString SysErrorMessage(HRESULT hr);
// Raises the exception that a failing HRESULT from Invoke means (EOleException with DISP_E_EXCEPTION).
[[noreturn]] void RaiseInvokeError(HRESULT hr, const ExcepInfo& excep, QAnyStringView member);

// The thread's error information, set by a server method that failed.
struct ErrorInfo {
    GUID iid;
    QString source;
    QString description;
    QString helpFile;
    std::uint32_t helpContext = 0;
};
void SetErrorInfo(std::optional<ErrorInfo> info);
std::optional<ErrorInfo> GetErrorInfo(); // takes it: a second read finds nothing

// What a dual interface's method returns when an exception leaves it: the mapping of the
// automation object base class. Also sets the thread's error information.
HRESULT SafeCallException(std::exception_ptr error, const GUID& iid, const QString& source);

// Case-insensitive member names to DISPIDs, each kept as spelled and folded when the table is made; a
// lookup hashes a name's length and three units, then compares it as spelled, else folded: no string.
class MemberTable {
public:
    struct Entry {
        const char* name;
        DISPID id;
    };
    MemberTable(std::initializer_list<Entry> entries) : MemberTable(std::vector<Entry>(entries)) {}
    explicit MemberTable(std::vector<Entry> entries);
    // DISP_E_UNKNOWNNAME when the name is not there.
    HRESULT Find(QAnyStringView name, DISPID* id) const;
    const char* NameOf(DISPID id) const; // nullptr when unknown
    std::span<const Entry> Entries() const { return entries_; }

private:
    // Open addressing over entries_: the folded name's hash and its entry (-1 free).
    struct Slot {
        std::uint32_t hash;
        std::int32_t entry;
    };
    std::size_t SlotOf(std::uint32_t hash) const { return (hash * 0x9E3779B1u) >> shift_; }
    std::vector<Entry> entries_;
    std::vector<std::u16string> units_, folded_; // each entry's name as it is and folded
    std::vector<Slot> slots_;
    int shift_ = 0;
};

// Arguments as a member implementation reads them: dereferenced, omitted ones told apart.
class Args {
public:
    explicit Args(std::span<const Variant> args) : args_(args) {}
    std::size_t Count() const { return args_.size(); }
    bool Has(std::size_t i) const { return i < args_.size() && !args_[i].Deref().IsOmitted(); }
    const Variant& operator[](std::size_t i) const; // DISP_E_BADPARAMCOUNT when missing
    void SetOut(std::size_t i, Variant value) const; // DISP_E_TYPEMISMATCH when not by reference
    void Require(std::size_t min, std::size_t max) const;

private:
    std::span<const Variant> args_;
};

// Thrown by member implementations to fail with an HRESULT (no description: a system error).
struct InvokeFailure {
    HRESULT hr;
};

// Base of objects implemented in C++: the name lookup through a MemberTable, Invoke turning C++
// exceptions into HRESULTs and exception information, as an automation server must.
class Object : public IDispatch {
public:
    HRESULT GetIDsOfNames(QAnyStringView name, LCID lcid, DISPID* id) override;
    HRESULT Invoke(DISPID id, std::uint16_t flags, std::span<const Variant> args, Variant* result,
                   ExcepInfo* excep) override;

protected:
    virtual const MemberTable& Members() const = 0;
    // The member's work; raise EOleException for an error with a description, InvokeFailure for a
    // bare HRESULT, or any Exception (reported as E_FAIL with its message).
    virtual Variant InvokeMember(DISPID id, std::uint16_t flags, const Args& args) = 0;
    // The source named in exception information.
    virtual QString SourceName() const { return {}; }
};

// The server side of object creation.
class IClassFactory : public IUnknown {
public:
    HRESULT QueryInterface(const GUID& iid, void** out) override;
    virtual HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** out) = 0;
    virtual HRESULT LockServer(bool lock) = 0;
};

// extern "C" HRESULT DllGetClassObject(const GUID& clsid, const GUID& iid, void** out)
using DllGetClassObjectFn = HRESULT (*)(const GUID&, const GUID&, void**);
using DllCanUnloadNowFn = HRESULT (*)();

// Creates an object of an in-process server by its ProgID: ProgID -> CLSID -> library through the
// registry stand-in, the library loaded once, its class factory asked. Raises EOleSysError.
Ptr<IDispatch> CreateOleObject(const QString& progId);
// Unloads the loaded servers that answer DllCanUnloadNow with S_OK.
void FreeUnusedLibraries();

// The thread's locale as the runtime passes it to GetIDsOfNames.
LCID ThreadLocale();

} // namespace automation
