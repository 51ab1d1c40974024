// The dialog hook and the print server's side of the printing tests.
#include "print_harness.h"

#include "support/picture_files.h"
#include "support/test_files.h"

#include <commdlg.h>
#include <dlgs.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

HHOOK dialog_hook;
DialogReply current_reply;
HWND last_answered;
int answered;

void fill_in(HWND dialog, const DialogReply& answer) {
    // Page setup's margin fields and paper list; the print dialog has neither.
    if (answer.margins_mm)
        for (int field : {edt4, edt5, edt6, edt7})
            SetDlgItemTextA(dialog, field, answer.margins_mm);
    if (answer.paper) {
        HWND papers = GetDlgItem(dialog, cmb2);
        SendMessageA(papers, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(answer.paper));
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(cmb2, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(papers));
    }
}

// Seen once the dialog has handled WM_INITDIALOG, whether or not it gets activated (it is not
// while its owner is hidden); the button is posted, so the dialog's own loop presses it.
LRESULT CALLBACK answer_dialogs(int code, WPARAM wparam, LPARAM lparam) {
    const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lparam);
    if (code == HC_ACTION && call->message == WM_INITDIALOG) {
        char name[16] = "";
        GetClassNameA(call->hwnd, name, sizeof name);
        if (std::strcmp(name, "#32770") == 0 && call->hwnd != last_answered) {
            last_answered = call->hwnd;
            ++answered;
            fill_in(call->hwnd, current_reply);
            PostMessageA(call->hwnd, WM_COMMAND, current_reply.confirm ? IDOK : IDCANCEL, 0);
        }
    }
    return CallNextHookEx(dialog_hook, code, wparam, lparam);
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Wine's drive Z: is the host's root.
std::string windows_path(const std::string& host_path) {
    std::string path = "Z:" + host_path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// Runs a shell command on the host and returns what it wrote. Wine starts host programs
// itself but hands back no process to wait for, so the command moves its output into place
// when it is done, and that file is awaited. No double quotes or backslashes in command: Wine
// splits the command line by the Windows rules.
std::string host_output(const std::string& command) {
    static int counter = 0;
    std::string dir = environment("PISAREL_CUPS_DIR") + "/test";
    std::string out =
        dir + "/out-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
    std::string script = "mkdir -p " + dir + "; (" + command + ") >" + out + ".part 2>&1; mv " +
                         out + ".part " + out;
    std::string line = "/bin/sh -c \"" + script + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA("Z:\\bin\\sh", &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return "";
    // For a host program the record is not filled in: what it holds are no handles of this
    // process (closing them once closed this program's own standard output), so nothing is
    // closed.
    std::string result_path = windows_path(out);
    // Generous: the command may wait for the print server.
    for (int i = 0; i < 6000 && GetFileAttributesA(result_path.c_str()) == INVALID_FILE_ATTRIBUTES;
         ++i)
        Sleep(20);
    std::string output = read_file(result_path);
    DeleteFileA(result_path.c_str());
    return output;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string field_after(const std::string& text, const std::string& key) {
    for (const std::string& line : split_lines(text))
        if (line.compare(0, key.size(), key) == 0) {
            size_t start = line.find_first_not_of(' ', key.size());
            return start == std::string::npos ? "" : line.substr(start);
        }
    return "";
}

} // namespace

int command_with_dialog(HWND window, WORD command, const DialogReply& answer) {
    current_reply = answer;
    last_answered = nullptr;
    answered = 0;
    dialog_hook =
        SetWindowsHookExA(WH_CALLWNDPROCRET, answer_dialogs, nullptr, GetCurrentThreadId());
    SendMessageA(window, WM_COMMAND, command, 0);
    UnhookWindowsHookEx(dialog_hook);
    dialog_hook = nullptr;
    return answered;
}

std::string print_server() {
    return environment("PISAREL_PDF_DIR").empty() ? "" : environment("CUPS_SERVER");
}

std::vector<PrintJob> finished_jobs() {
    std::string listing =
        host_output("n=0; while lpstat -o | grep -q . && [ $n -lt 1200 ]; do sleep 0.05; "
                    "n=$((n+1)); done; cat $PISAREL_CUPS_DIR/log/page_log; echo ====; "
                    "ls $PISAREL_PDF_DIR");
    std::vector<PrintJob> jobs;
    bool in_files = false;
    std::string pdf_dir = environment("PISAREL_PDF_DIR");
    for (const std::string& line : split_lines(listing)) {
        if (line == "====") {
            in_files = true;
            continue;
        }
        if (in_files) {
            // job_N-title.pdf
            int id = 0;
            if (std::sscanf(line.c_str(), "job_%d-", &id) == 1)
                for (PrintJob& job : jobs)
                    if (job.id == id) job.pdf = pdf_dir + "/" + line;
            continue;
        }
        // queue user id [date zone] total pages billing host name... media sides
        std::vector<std::string> words = words_of(line);
        if (words.size() < 12 || words[5] != "total") continue;
        PrintJob job{std::atoi(words[2].c_str()), std::atoi(words[6].c_str()), "", ""};
        for (size_t i = 9; i + 2 < words.size(); ++i)
            job.title += (i > 9 ? " " : "") + words[i];
        jobs.push_back(job);
    }
    return jobs;
}

PdfFile read_pdf(const std::string& pdf) {
    std::string images = environment("PISAREL_CUPS_DIR") + "/test/images";
    std::string report =
        host_output("pdfinfo " + pdf + "; echo ====; rm -rf " + images + "; mkdir -p " + images +
                    "; pdfimages -p " + pdf + " " + images + "/image; ls " + images);
    PdfFile file{0, "", "", {}};
    std::vector<std::string> parts(2);
    size_t part = 0;
    for (const std::string& line : split_lines(report)) {
        if (line == "====") {
            part = 1;
            continue;
        }
        parts[part] += line + "\n";
    }
    file.pages = std::atoi(field_after(parts[0], "Pages:").c_str());
    file.title = field_after(parts[0], "Title:");
    file.page_size = field_after(parts[0], "Page size:");

    // image-PPP-NNN.ppm: page PPP's image NNN, in page order as ls sorts them.
    for (const std::string& name : split_lines(parts[1])) {
        PdfImage image{0, read_pnm(read_file(windows_path(images + "/" + name)))};
        if (std::sscanf(name.c_str(), "image-%d-", &image.page) != 1) continue;
        file.images.push_back(image);
    }
    return file;
}

Raster render_pdf_page(const std::string& pdf, int page, int dpi) {
    std::string out = environment("PISAREL_CUPS_DIR") + "/test/page.pgm";
    host_output(ghostscript_page_command(pdf, page, dpi, dpi, out));
    std::string path = windows_path(out);
    Raster raster = read_pnm(read_file(path));
    DeleteFileA(path.c_str());
    return raster;
}
