// The window module's entry points: the only names the program looks up in it.
#include "shell/gtk_host.hpp"
#include "shell/window_module.hpp"

extern "C" {

bool quillmor_window_start_on_display() { return quillmor::shell::gtk_start_on_display(); }

int quillmor_window_run(const quillmor::shell::GtkHostConfig& config) { return quillmor::shell::run_gtk_host(config); }

void quillmor_window_show_notice(const quillmor::shell::WindowNotice& notice) { quillmor::shell::show_gtk_notice(notice); }

}

// The loader casts the looked-up addresses to these types: a changed signature fails to build here.
static_assert(std::is_same_v<decltype(quillmor_window_start_on_display), quillmor::shell::WindowStartFunction>);
static_assert(std::is_same_v<decltype(quillmor_window_run), quillmor::shell::WindowRunFunction>);
static_assert(std::is_same_v<decltype(quillmor_window_show_notice), quillmor::shell::WindowNoticeFunction>);
