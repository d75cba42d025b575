#include "automation/Automation.h"
#include "automation/CaseFold.h"

#include <QChar>

#include <cstring>

namespace automation {

const GUID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const GUID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const GUID IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

std::optional<GUID> GUID::FromString(QStringView text)
{
    if (text.size() == 38 && text.front() == u'{' && text.back() == u'}')
        text = text.mid(1, 36);
    if (text.size() != 36)
        return std::nullopt;
    static constexpr int dashes[] = {8, 13, 18, 23};
    QString hex;
    for (int i = 0; i < 36; ++i) {
        const bool dash = i == dashes[0] || i == dashes[1] || i == dashes[2] || i == dashes[3];
        if (dash != (text[i] == u'-'))
            return std::nullopt;
        if (!dash)
            hex += text[i];
    }
    bool ok = true;
    auto part = [&](int from, int len) {
        bool good = false;
        const auto v = hex.mid(from, len).toULongLong(&good, 16);
        ok = ok && good;
        return v;
    };
    GUID g;
    g.Data1 = static_cast<std::uint32_t>(part(0, 8));
    g.Data2 = static_cast<std::uint16_t>(part(8, 4));
    g.Data3 = static_cast<std::uint16_t>(part(12, 4));
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = static_cast<std::uint8_t>(part(16 + 2 * i, 2));
    return ok ? std::optional<GUID>(g) : std::nullopt;
}

QString GUID::ToString() const
{
    QString s = QStringLiteral("{%1-%2-%3-").arg(Data1, 8, 16, QLatin1Char('0')).arg(Data2, 4, 16, QLatin1Char('0')).arg(Data3, 4, 16, QLatin1Char('0'));
    for (int i = 0; i < 8; ++i) {
        if (i == 2)
            s += u'-';
        s += QStringLiteral("%1").arg(Data4[i], 2, 16, QLatin1Char('0'));
    }
    return (s + u'}').toUpper();
}

HRESULT IUnknown::QueryInterface(const GUID& iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown) {
        AddRef();
        *out = this;
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT IDispatch::QueryInterface(const GUID& iid, void** out)
{
    if (out && iid == IID_IDispatch) {
        AddRef();
        *out = this;
        return S_OK;
    }
    return IUnknown::QueryInterface(iid, out);
}

HRESULT IClassFactory::QueryInterface(const GUID& iid, void** out)
{
    if (out && iid == IID_IClassFactory) {
        AddRef();
        *out = this;
        return S_OK;
    }
    return IUnknown::QueryInterface(iid, out);
}

Exception::Exception(QString message, int helpContext)
    : message_(std::move(message)), helpContext_(helpContext), utf8_(message_.toStdString())
{
}

EOleSysError::EOleSysError(QString message, HRESULT errorCode, int helpContext)
    : EOleError(message.isEmpty() ? SysErrorMessage(errorCode) : std::move(message), helpContext), errorCode_(errorCode)
{
}

EOleException::EOleException(QString message, HRESULT errorCode, QString source, QString helpFile, int helpContext)
    : EOleSysError(std::move(message), errorCode, helpContext), source_(std::move(source)), helpFile_(std::move(helpFile))
{
}

QString SysErrorMessage(HRESULT hr)
{
    struct Text {
        HRESULT hr;
        const char* text;
    };
    static constexpr Text texts[] = {
        {E_NOTIMPL, "Not implemented"},
        {E_NOINTERFACE, "No such interface supported"},
        {E_POINTER, "Invalid pointer"},
        {E_ABORT, "Operation aborted"},
        {E_FAIL, "Unspecified error"},
        {E_UNEXPECTED, "Catastrophic failure"},
        {E_ACCESSDENIED, "Access is denied."},
        {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
        {E_INVALIDARG, "The parameter is incorrect."},
        {DISP_E_UNKNOWNINTERFACE, "Unknown interface."},
        {DISP_E_MEMBERNOTFOUND, "Member not found."},
        {DISP_E_PARAMNOTFOUND, "Parameter not found."},
        {DISP_E_TYPEMISMATCH, "Type mismatch."},
        {DISP_E_UNKNOWNNAME, "Unknown name."},
        {DISP_E_BADVARTYPE, "Bad variable type."},
        {DISP_E_EXCEPTION, "Exception occurred."},
        {DISP_E_OVERFLOW, "Out of present range."},
        {DISP_E_BADINDEX, "Invalid index."},
        {DISP_E_BADPARAMCOUNT, "Invalid number of parameters."},
        {CLASS_E_NOAGGREGATION, "Class does not support aggregation (or class object is remote)"},
        {CLASS_E_CLASSNOTAVAILABLE, "ClassFactory cannot supply requested class"},
        {REGDB_E_CLASSNOTREG, "Class not registered"},
        {CO_E_CLASSSTRING, "Invalid class string"},
        {CO_E_DLLNOTFOUND, "The specified module could not be found."},
        {SELFREG_E_CLASS, "Failed to register/unregister class"},
        {SELFREG_E_TYPELIB, "Failed to register/unregister type library"},
    };
    for (const Text& t : texts)
        if (t.hr == hr)
            return QString::fromLatin1(t.text);
    return QStringLiteral("Error 0x%1").arg(static_cast<std::uint32_t>(hr), 8, 16, QLatin1Char('0')).toUpper().replace(QStringLiteral("0X"), QStringLiteral("0x"));
}

void RaiseInvokeError(HRESULT hr, const ExcepInfo& excep, QAnyStringView member)
{
    if (hr == DISP_E_EXCEPTION)
        throw EOleException(excep.description, excep.scode ? excep.scode : E_FAIL, excep.source, excep.helpFile,
                            static_cast<int>(excep.helpContext));
    if (hr == DISP_E_MEMBERNOTFOUND)
        throw EOleSysError(QStringLiteral("%1: %2").arg(member.toString(), SysErrorMessage(hr)), hr);
    throw EOleSysError(QString(), hr);
}

namespace {
thread_local std::optional<ErrorInfo> threadErrorInfo;
}

void SetErrorInfo(std::optional<ErrorInfo> info) { threadErrorInfo = std::move(info); }

std::optional<ErrorInfo> GetErrorInfo() { return std::exchange(threadErrorInfo, std::nullopt); }

HRESULT SafeCallException(std::exception_ptr error, const GUID& iid, const QString& source)
{
    HRESULT hr = E_UNEXPECTED;
    QString message;
    int helpContext = 0;
    try {
        std::rethrow_exception(error);
    } catch (const EOleSysError& e) {
        if (e.ErrorCode() < 0)
            hr = e.ErrorCode();
        message = e.Message();
        helpContext = e.HelpContext();
    } catch (const EAbort& e) {
        hr = MakeHResult(0xA0004004);
        message = e.Message();
        helpContext = e.HelpContext();
    } catch (const Exception& e) {
        message = e.Message();
        helpContext = e.HelpContext();
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
    }
    SetErrorInfo(ErrorInfo{iid, source, message, QString(), static_cast<std::uint32_t>(helpContext)});
    return hr;
}

LCID ThreadLocale() { return 0x0400; } // the user's default locale

namespace {

inline char16_t Unit(QChar c) { return c.unicode(); }
inline char16_t Unit(QLatin1Char c) { return c.unicode(); }
inline char16_t Unit(char c) { return static_cast<unsigned char>(c); }

inline std::uint32_t Mix(std::uint32_t h, char16_t folded) { return h * 31 + folded; }

// The length and three folded units: constant time whatever the name's length, and enough to tell the
// names of a table apart.
template <class S> std::uint32_t HashOf(S s)
{
    const auto n = s.size();
    if (n == 0)
        return 0;
    std::uint32_t h = static_cast<std::uint32_t>(n);
    h = Mix(h, FoldUnit(Unit(s[0])));
    h = Mix(h, FoldUnit(Unit(s[n / 2])));
    return Mix(h, FoldUnit(Unit(s[n - 1])));
}

// The name spelled exactly as the entry: how callers nearly always name a member.
bool SameUnits(QStringView s, const std::u16string& name, const char*)
{
    return std::size_t(s.size()) == name.size() && std::memcmp(s.data(), name.data(), name.size() * 2) == 0;
}
template <class S> bool SameUnits(S s, const std::u16string& name, const char* bytes)
{
    return std::size_t(s.size()) == name.size() && std::memcmp(s.data(), bytes, name.size()) == 0;
}

template <class S> bool SameFolded(S s, const std::u16string& folded)
{
    if (std::size_t(s.size()) != folded.size())
        return false;
    const char16_t* f = folded.data();
    for (auto c : s)
        if (FoldUnit(Unit(c)) != *f++)
            return false;
    return true;
}

} // namespace

MemberTable::MemberTable(std::vector<Entry> entries) : entries_(std::move(entries))
{
    std::size_t size = 8;
    shift_ = 29;
    while (size < entries_.size() * 2) {
        size *= 2;
        --shift_;
    }
    slots_.assign(size, Slot{0, -1});
    folded_.reserve(entries_.size());
    units_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const QLatin1StringView name(entries_[i].name);
        std::u16string& f = folded_.emplace_back();
        std::u16string& u = units_.emplace_back();
        for (char c : name) {
            f += FoldUnit(Unit(c));
            u += Unit(c);
        }
        const std::uint32_t h = HashOf(name);
        std::size_t slot = SlotOf(h);
        while (slots_[slot].entry >= 0)
            slot = (slot + 1) & (size - 1);
        slots_[slot] = {h, static_cast<std::int32_t>(i)};
    }
}

HRESULT MemberTable::Find(QAnyStringView name, DISPID* id) const
{
    const std::size_t mask = slots_.size() - 1;
    return name.visit([&](auto s) {
        const std::uint32_t h = HashOf(s);
        for (std::size_t slot = SlotOf(h); slots_[slot].entry >= 0; slot = (slot + 1) & mask) {
            const Slot& x = slots_[slot];
            if (x.hash == h && (SameUnits(s, units_[x.entry], entries_[x.entry].name) || SameFolded(s, folded_[x.entry]))) {
                *id = entries_[x.entry].id;
                return S_OK;
            }
        }
        return DISP_E_UNKNOWNNAME;
    });
}

const char* MemberTable::NameOf(DISPID id) const
{
    for (const Entry& e : entries_)
        if (e.id == id)
            return e.name;
    return nullptr;
}

const Variant& Args::operator[](std::size_t i) const
{
    if (i >= args_.size())
        throw InvokeFailure{DISP_E_BADPARAMCOUNT};
    return args_[i].Deref();
}

void Args::SetOut(std::size_t i, Variant value) const
{
    if (i >= args_.size())
        throw InvokeFailure{DISP_E_BADPARAMCOUNT};
    Variant* target = args_[i].RefTarget();
    if (!target)
        throw InvokeFailure{DISP_E_TYPEMISMATCH};
    *target = std::move(value);
}

void Args::Require(std::size_t min, std::size_t max) const
{
    if (args_.size() < min || args_.size() > max)
        throw InvokeFailure{DISP_E_BADPARAMCOUNT};
}

HRESULT Object::GetIDsOfNames(QAnyStringView name, LCID, DISPID* id)
{
    if (!id)
        return E_POINTER;
    return Members().Find(name, id);
}

HRESULT Object::Invoke(DISPID id, std::uint16_t flags, std::span<const Variant> args, Variant* result, ExcepInfo* excep)
{
    auto fail = [&](HRESULT scode, const QString& source, const QString& text, int helpContext) {
        if (excep) {
            excep->scode = scode;
            excep->source = source.isEmpty() ? SourceName() : source;
            excep->description = text;
            excep->helpContext = static_cast<std::uint32_t>(helpContext);
        }
        return DISP_E_EXCEPTION;
    };
    try {
        Variant r = InvokeMember(id, flags, Args(args));
        if (result)
            *result = std::move(r);
        return S_OK;
    } catch (const InvokeFailure& f) {
        return f.hr;
    } catch (const EOleException& e) {
        return fail(e.ErrorCode(), e.Source(), e.Message(), e.HelpContext());
    } catch (const EOleSysError& e) {
        return fail(e.ErrorCode(), QString(), e.Message(), e.HelpContext());
    } catch (const EVariantError& e) {
        // An argument that does not convert is the caller's type mismatch.
        return fail(DISP_E_TYPEMISMATCH, QString(), e.Message(), e.HelpContext());
    } catch (const Exception& e) {
        return fail(E_FAIL, QString(), e.Message(), e.HelpContext());
    } catch (const std::exception& e) {
        return fail(E_FAIL, QString(), QString::fromUtf8(e.what()), 0);
    }
}

} // namespace automation
