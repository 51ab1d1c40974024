// The dialog driver.
#include "dialog_driver.h"

#include <dlgs.h>
#include <winspool.h>

#include <cstring>

namespace {

// State shared by the test's calls and the hook and timer callbacks. The kinds, captions and texts
// grow together, one entry for each dialog answered, so the same index means the same dialog in
// all three.
struct Driver {
    HHOOK hook;
    std::vector<DialogAnswer> answers;
    std::vector<HWND> seen;
    std::vector<std::string> kinds;
    std::vector<std::string> captions;
    std::vector<std::string> texts;
};

// Windows hands these callbacks no pointer of ours, so they reach the state through this static.
// It starts zeroed, which makes the hook null before first use.
Driver& driver() {
    static Driver state;
    return state;
}

// Returning FALSE ends the enumeration at the first match. EnumChildWindows also visits nested
// children, so an edit box inside a combo box is found too.
BOOL CALLBACK find_edit(HWND child, LPARAM result) {
    char name[16] = "";
    GetClassNameA(child, name, sizeof name);
    if (lstrcmpiA(name, "Edit") != 0) return TRUE;
    *reinterpret_cast<HWND*>(result) = child;
    return FALSE;
}

void type_into(HWND dialog, const std::string& text) {
    HWND edit = nullptr;
    EnumChildWindows(dialog, find_edit, reinterpret_cast<LPARAM>(&edit));
    if (!edit) return;
    // Typing replaces whatever the box held, as after selecting it all.
    SendMessageA(edit, EM_SETSEL, 0, -1);
    // The unsigned type keeps bytes above 0x7F from being sign-extended: 0xCF is sent as 207, not
    // as a huge value.
    for (unsigned char c : text)
        SendMessageA(edit, WM_CHAR, c, 1);
}

BOOL CALLBACK add_static_text(HWND child, LPARAM result) {
    char name[16] = "", text[1024] = "";
    GetClassNameA(child, name, sizeof name);
    GetWindowTextA(child, text, sizeof text);
    auto* texts = reinterpret_cast<std::string*>(result);
    if (lstrcmpiA(name, "Static") == 0 && text[0])
        *texts += (texts->empty() ? "" : "\n") + std::string(text);
    return TRUE;
}

// Runs from the dialog's own message loop, once the dialog is up.
void CALLBACK answer_now(HWND dialog, UINT, UINT_PTR timer, DWORD) {
    // A window timer repeats until killed, and the click below may run further messages, so it is
    // stopped first to keep the dialog from being answered twice.
    KillTimer(dialog, timer);
    Driver& d = driver();
    // The number of dialogs already recorded is this one's index. With one answer given, the first
    // dialog has n = 0 and takes it; the second has n = 1 and is cancelled.
    size_t n = d.kinds.size();
    DialogAnswer answer = n < d.answers.size() ? d.answers[n] : DialogAnswer{"", IDCANCEL};
    d.kinds.push_back(dialog_kind(dialog));
    char caption[256] = "";
    GetWindowTextA(dialog, caption, sizeof caption);
    d.captions.push_back(caption);
    std::string texts;
    EnumChildWindows(dialog, add_static_text, reinterpret_cast<LPARAM>(&texts));
    d.texts.push_back(texts);
    if (!answer.typed.empty()) type_into(dialog, answer.typed);
    // The click comes last because it can close the dialog, after which its caption and texts
    // could no longer be read.
    SendMessageA(GetDlgItem(dialog, answer.button), BM_CLICK, 0, 0);
}

LRESULT CALLBACK on_cbt(int code, WPARAM wparam, LPARAM lparam) {
    Driver& d = driver();
    if (code == HCBT_ACTIVATE) {
        HWND window = reinterpret_cast<HWND>(wparam);
        char name[16] = "";
        GetClassNameA(window, name, sizeof name);
        bool known = false;
        for (HWND seen : d.seen)
            known = known || seen == window;
        // A dialog can be activated more than once, for example when focus returns to it, but it
        // gets a timer only the first time. "#32770" is the system's window class for dialog
        // boxes.
        if (std::strcmp(name, "#32770") == 0 && !known) {
            d.seen.push_back(window);
            // The hook runs before the activation is complete, so the answer is left to a timer
            // that fires once messages are being dispatched.
            SetTimer(window, 1, 0, answer_now);
        }
    }
    return CallNextHookEx(d.hook, code, wparam, lparam);
}

} // namespace

std::string dialog_kind(HWND dialog) {
    if (GetDlgItem(dialog, cmb13)) return "open";
    if (GetDlgItem(dialog, cmb4)) return "print";
    if (GetDlgItem(dialog, edt1)) return "find";
    return "other";
}

void answer_dialogs(const std::vector<DialogAnswer>& answers) {
    Driver& d = driver();
    // An earlier hook has to go before its handle is overwritten, or it could no longer be
    // removed.
    if (d.hook) stop_answering_dialogs();
    d.answers = answers;
    // Windows may reuse a handle, so an old entry could make a new dialog look already seen.
    d.seen.clear();
    d.kinds.clear();
    d.captions.clear();
    d.texts.clear();
    d.hook = SetWindowsHookExA(WH_CBT, on_cbt, nullptr, GetCurrentThreadId());
}

std::vector<std::string> answered_dialogs() {
    return driver().kinds;
}

std::vector<std::string> answered_captions() {
    return driver().captions;
}

std::vector<std::string> answered_texts() {
    return driver().texts;
}

// May be called again without harm; the records stay readable until the next answer_dialogs.
std::vector<std::string> stop_answering_dialogs() {
    Driver& d = driver();
    if (d.hook) UnhookWindowsHookEx(d.hook);
    d.hook = nullptr;
    return d.kinds;
}

bool has_default_printer() {
    char name[256];
    DWORD size = sizeof name;
    return GetDefaultPrinterA(name, &size) != 0;
}
