/*
 * Small wrappers over Win32 calls that let an installer test prepare and inspect the current
 * user's Windows session. Most functions open what they need, read it and close it before
 * returning, so they share no state. Two classes hold something longer: one keeps a certificate in
 * the user's root store until it is destroyed, the other owns a process handle that the caller
 * waits on. Failure shows in the result, as an empty string, an empty optional, false or an
 * invalid process.
 */
#include "tests/wine/installer/windows_session.h"

#include <QDir>
#include <QFile>

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <tlhelp32.h>
#include <wincrypt.h>

#include <vector>

namespace windows_session {

namespace {

std::wstring native(const QString& path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

HCERTSTORE openCurrentUserRoot() {
    return CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
}

QString knownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    QString result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)))
        result = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    // Runs on failure too: the pointer is then null, which CoTaskMemFree accepts.
    CoTaskMemFree(path);
    return result;
}

// Releases a COM interface pointer when it goes out of scope.
template <typename T> struct ComRelease {
    T* p = nullptr;
    ~ComRelease() {
        if (p)
            p->Release();
    }
};

} // namespace

// Any failure leaves m_added false, so callers must check added(). The context is kept even when
// adding it fails, because the destructor frees it separately.
TrustedRoot::TrustedRoot(const QString& derFile) {
    QFile file(derFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray der = file.readAll();
    PCCERT_CONTEXT certificate = CertCreateCertificateContext(
        X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.constData()), static_cast<DWORD>(der.size()));
    m_certificate = certificate;
    // Closed right after the change: that is when it reaches the registry, where the chain
    // engine's own view of the store reads it.
    if (const HCERTSTORE store = openCurrentUserRoot()) {
        // A matching certificate already in the store is replaced instead of failing the call, so
        // m_added becomes true in that case as well.
        m_added = certificate && CertAddCertificateContextToStore(store, certificate,
                                                                  CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
        CertCloseStore(store, 0);
    }
}

TrustedRoot::~TrustedRoot() {
    const auto certificate = static_cast<PCCERT_CONTEXT>(m_certificate);
    if (m_added) {
        if (const HCERTSTORE store = openCurrentUserRoot()) {
            // Deletion needs the store's own context. m_certificate was created outside any store,
            // so it serves only as the search key here.
            if (PCCERT_CONTEXT found = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0,
                                                                  CERT_FIND_EXISTING, certificate, nullptr))
                CertDeleteCertificateFromStore(found); // frees the found context as well
            CertCloseStore(store, 0);
        }
    }
    if (certificate)
        CertFreeCertificateContext(certificate);
}

QString localAppDataFolder() {
    return knownFolder(FOLDERID_LocalAppData);
}

QString startMenuProgramsFolder() {
    return knownFolder(FOLDERID_Programs);
}

Process::~Process() {
    if (m_handle)
        CloseHandle(m_handle);
}

Process& Process::operator=(Process&& other) noexcept {
    // Without this check, self-assignment would close the handle and then keep its dead value.
    if (this != &other) {
        if (m_handle)
            CloseHandle(m_handle);
        m_handle = std::exchange(other.m_handle, nullptr);
    }
    return *this;
}

// An empty result covers an invalid process, a timeout and a failed query alike. The wait comes
// first because GetExitCodeProcess also succeeds on a running process, giving STILL_ACTIVE (259)
// as its code.
std::optional<DWORD> Process::waitForExit(DWORD limitMs) const {
    if (!m_handle || WaitForSingleObject(m_handle, limitMs) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    if (!GetExitCodeProcess(m_handle, &code))
        return std::nullopt;
    return code;
}

Process openChild(const QString& imageName) {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return {};
    Process found;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is set beforehand.
    entry.dwSize = sizeof(entry);
    // Stops at the first match that could be opened; if OpenProcess returns null, found stays
    // invalid and the search goes on.
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found.isValid();
         more = Process32NextW(snapshot, &entry)) {
        // Only direct children match, not processes that a child started in turn.
        if (entry.th32ParentProcessID == GetCurrentProcessId() &&
            QString::fromWCharArray(entry.szExeFile).compare(imageName, Qt::CaseInsensitive) == 0) {
            // SYNCHRONIZE permits the wait in waitForExit, and the query right permits reading the
            // exit code.
            found = Process(
                OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
        }
    }
    CloseHandle(snapshot);
    return found;
}

Process start(const QString& commandLine) {
    // CreateProcessW may write into the command line, so it gets a modifiable copy.
    std::wstring line = commandLine.toStdWString();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return {};
    CloseHandle(info.hThread);
    return Process(info.hProcess);
}

std::optional<QString> currentUserText(const QString& key, const QString& value) {
    const std::wstring keyName = key.toStdWString();
    const std::wstring valueName = value.toStdWString();
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, keyName.c_str(), valueName.c_str(), RRF_RT_REG_SZ, nullptr, nullptr,
                     &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    // The first call gave the size in bytes, so "abc" with its terminator is 8 bytes and gets 4 +
    // 1 elements. The spare zero keeps the text terminated. If the value grows before the second
    // call, that call fails and the result is empty.
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1);
    if (RegGetValueW(HKEY_CURRENT_USER, keyName.c_str(), valueName.c_str(), RRF_RT_REG_SZ, nullptr,
                     text.data(), &bytes) != ERROR_SUCCESS)
        return std::nullopt;
    return QString::fromWCharArray(text.data());
}

bool currentUserKeyExists(const QString& key) {
    HKEY opened = nullptr;
    const std::wstring keyName = key.toStdWString();
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyName.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

std::optional<QString> shortcutTarget(const QString& linkFile) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::optional<QString> target;
    {
        // The inner block releases both interfaces before CoUninitialize runs.
        ComRelease<IShellLinkW> link;
        ComRelease<IPersistFile> file;
        wchar_t path[MAX_PATH * 4] = {};
        if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                       reinterpret_cast<void**>(&link.p))) &&
            SUCCEEDED(link.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p))) &&
            SUCCEEDED(file.p->Load(native(linkFile).c_str(), STGM_READ)) &&
            SUCCEEDED(link.p->GetPath(path, static_cast<int>(std::size(path)), nullptr, SLGP_RAWPATH)))
            target = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    }
    // Only a successful CoInitializeEx, including S_FALSE for an already initialised thread, needs
    // a matching CoUninitialize.
    if (SUCCEEDED(com))
        CoUninitialize();
    return target;
}

std::optional<QString> fileVersion(const QString& file) {
    const std::wstring path = native(file);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0)
        return std::nullopt;
    std::vector<BYTE> data(size);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    // info points into data, so the buffer must outlive the formatting below.
    if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data()) ||
        !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) ||
        length < sizeof(*info))
        return std::nullopt;
    return QStringLiteral("%1.%2.%3.%4")
        .arg(HIWORD(info->dwFileVersionMS))
        .arg(LOWORD(info->dwFileVersionMS))
        .arg(HIWORD(info->dwFileVersionLS))
        .arg(LOWORD(info->dwFileVersionLS));
}

} // namespace windows_session
