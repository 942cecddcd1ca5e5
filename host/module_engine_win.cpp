#include "host/module_engine_win.h"

#include "engine/engine_abi_win.h"
#include "platform_win/arguments.h"
#include "platform_win/startup.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace host {

namespace {

void Report(const std::string& line) {
    std::fprintf(stderr, "vrnt_wallet: %s\n", line.c_str());
    std::fflush(stderr);
}

// The system's own words for an error code, in the user's language, with the file named where
// they say "%1"; empty when it has none.
std::wstring SystemMessage(DWORD error, const std::wstring& file) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text != nullptr ? text : L"", length);
    LocalFree(text);
    while (!message.empty() &&
           (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
        message.pop_back();
    }
    for (size_t at = message.find(L"%1"); at != std::wstring::npos;
         at = message.find(L"%1", at + file.size())) {
        message.replace(at, 2, file);
    }
    return message;
}

// A start that cannot go on without the module: a line on stderr for whoever reads it, and the
// same reason in a box for a user who started the program from a menu.
void ReportModuleFailure(const std::string& line, const std::wstring& headline, const std::wstring& details) {
    Report(line);
    platform_win::ShowStartError(L"Кошелёк не запущен: " + headline + L"\n\n" + details);
}

std::wstring FromExecutableDirectory(const std::wstring& path) {
    if (path.size() > 1 && (path[1] == L':' || (path[0] == L'\\' && path[1] == L'\\'))) {
        return path;
    }
    return ExecutableDirectory() + L'\\' + path;
}

// The module's request to end as the tray's exit item ends it (engine::win::kQuitMessage).
UINT QuitMessage() {
    static const UINT message = RegisterWindowMessageW(L"VRNT_WALLET_QUIT");
    return message;
}

template <typename Function> bool Resolve(HMODULE module, const char* name, Function& function) {
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return function != nullptr;
}

// The module's engine functions, resolved once from the loaded module.
struct EngineApi {
    VrntEngineCreate create = nullptr;
    VrntEngineView view = nullptr;
    VrntEngineRegisterFacility registerFacility = nullptr;
    VrntEngineStart start = nullptr;
    VrntEngineHandleMessage handleMessage = nullptr;
    VrntEngineReloadFonts reloadFonts = nullptr;
    VrntEngineSetNextFrameCallback setNextFrameCallback = nullptr;
    VrntEngineForceRedraw forceRedraw = nullptr;
    VrntEngineDestroy destroy = nullptr;

    // The first missing function's name, or null when all are there.
    const char* ResolveFrom(HMODULE module) {
        using namespace engine::win;
        if (!Resolve(module, kCreate, create))
            return kCreate;
        if (!Resolve(module, kView, view))
            return kView;
        if (!Resolve(module, kRegisterFacility, registerFacility))
            return kRegisterFacility;
        if (!Resolve(module, kStart, start))
            return kStart;
        if (!Resolve(module, kHandleMessage, handleMessage))
            return kHandleMessage;
        if (!Resolve(module, kReloadFonts, reloadFonts))
            return kReloadFonts;
        if (!Resolve(module, kSetNextFrameCallback, setNextFrameCallback))
            return kSetNextFrameCallback;
        if (!Resolve(module, kForceRedraw, forceRedraw))
            return kForceRedraw;
        if (!Resolve(module, kDestroy, destroy))
            return kDestroy;
        return nullptr;
    }
};

class ModuleController final : public platform_win::ViewController {
public:
    ModuleController(EngineApi api, VrntEngine* engine)
        : api_(api)
        , engine_(engine) {}
    ~ModuleController() override {
        // The module itself stays loaded: the C runtime and Qt keep pointers into it (atexit
        // handlers, thread-local data) until the process ends.
        api_.destroy(engine_);
    }

    bool HasEngine() const override { return engine_ != nullptr; }
    HWND ViewWindow() const override { return static_cast<HWND>(api_.view(engine_)); }
    std::optional<LRESULT> HandleTopLevelMessage(HWND window, UINT message, WPARAM wparam,
                                                 LPARAM lparam) override {
        std::intptr_t result = 0;
        if (api_.handleMessage(engine_, window, message, wparam, lparam, &result)) {
            return static_cast<LRESULT>(result);
        }
        return std::nullopt;
    }
    void ReloadSystemFonts() override { api_.reloadFonts(engine_); }
    void SetNextFrameCallback(std::function<void()> callback) override {
        nextFrame_ = std::move(callback);
        api_.setNextFrameCallback(engine_, &ModuleController::OnFrame, this);
    }
    void ForceRedraw() override { api_.forceRedraw(engine_); }

    bool RegisterFacility(const char* name) { return api_.registerFacility(engine_, name); }
    int Start() { return api_.start(engine_); }

private:
    static void OnFrame(void* context) {
        auto* self = static_cast<ModuleController*>(context);
        if (auto callback = std::exchange(self->nextFrame_, nullptr)) {
            callback();
        }
    }

    EngineApi api_;
    VrntEngine* engine_;
    std::function<void()> nextFrame_;
};

std::unique_ptr<platform_win::ViewController> CreateController(const platform_win::EngineProject& project,
                                                               HWND parent, int width, int height) {
    const std::wstring modulePath = FromExecutableDirectory(project.modulePath);
    const std::string shownPath = platform_win::ToUtf8(modulePath);
    if (GetFileAttributesW(modulePath.c_str()) == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        // A folder the user may not read is not a missing file: loading it says what is wrong.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            ReportModuleFailure("the application module " + shownPath + " is missing",
                                L"не найден модуль приложения.", modulePath);
            return nullptr;
        }
    }
    // Dependencies are looked up beside the module and in the system folders only, never in the
    // current directory or on PATH.
    const HMODULE module = LoadLibraryExW(modulePath.c_str(), nullptr,
                                          LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) {
        // Blocked (by an antivirus, a policy, missing rights) or damaged.
        const DWORD error = GetLastError();
        const std::wstring reason = SystemMessage(error, L"app.so");
        ReportModuleFailure("cannot load the application module " + shownPath + " (error " +
                                std::to_string(error) + ")",
                            L"модуль приложения не загружается.",
                            modulePath + L"\n\nОшибка " + std::to_wstring(error) +
                                (reason.empty() ? std::wstring() : L": " + reason));
        return nullptr;
    }
    EngineApi api;
    if (const char* missing = api.ResolveFrom(module)) {
        ReportModuleFailure("the application module " + shownPath + " has no entry " + missing,
                            L"модуль приложения не подходит к этой программе.", modulePath);
        return nullptr;
    }
    const std::wstring assets = FromExecutableDirectory(project.assetDirectory);
    std::vector<const char*> arguments;
    for (const std::string& argument : project.entryArguments) {
        arguments.push_back(argument.c_str());
    }
    const VrntEngineConfig config{kVrntEngineAbiVersion,
                                  parent,
                                  width,
                                  height,
                                  assets.c_str(),
                                  arguments.data(),
                                  static_cast<int>(arguments.size())};
    VrntEngine* engine = api.create(&config);
    if (engine == nullptr) {
        // The engine has written why on the standard error stream.
        platform_win::ShowStartError(L"Кошелёк не запущен: модуль приложения не смог начать работу.\n\n" +
                                     modulePath);
        return nullptr;
    }
    // From now on the engine answers the window: Ctrl+C in the console the program was started
    // from ends it the way the tray's exit item does.
    platform_win::InstallConsoleQuitHandler(parent, QuitMessage());
    return std::make_unique<ModuleController>(api, engine);
}

} // namespace

std::wstring ExecutableDirectory() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return L".";
        }
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const auto separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring(L".") : path.substr(0, separator);
}

platform_win::EngineHooks ModuleEngineHooks() {
    platform_win::EngineHooks hooks;
    hooks.createController = CreateController;
    hooks.registerFacilities = [](platform_win::ViewController& controller) {
        auto& module = static_cast<ModuleController&>(controller);
        for (const char* name : engine::win::kFacilityNames) {
            module.RegisterFacility(name);
        }
    };
    hooks.startModule = [](platform_win::ViewController& controller) {
        return static_cast<ModuleController&>(controller).Start();
    };
    return hooks;
}

} // namespace host
