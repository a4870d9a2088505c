#include "web_process/garbage_collection.hpp"

#include <JavaScriptCore/JavaScript.h>
#include <dlfcn.h>
#include <malloc.h>
#include <webkit2/webkit-web-extension.h>

#include <memory>

#include "web_process/engine_memory_release.hpp"

namespace quillmor::web_process {
namespace {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

using Collection = void (*)(JSContextRef);

// The engine's full collection, done before the call returns. The engine's C interface exports it
// beside JSGarbageCollect, which only hastens a collection that the engine still puts off for as
// long as the page allocates little (a screen left, then waited on, stayed held). Looked up when
// first asked for: an engine without it leaves the page the hastened collection.
Collection full_collection() {
  static const auto found = [] {
    auto* symbol = reinterpret_cast<Collection>(dlsym(RTLD_DEFAULT, "JSSynchronousGarbageCollectForDebugging"));
    return symbol != nullptr ? symbol : &JSGarbageCollect;
  }();
  return found;
}

// The collection runs through the context of the global the methods were offered to. A method is
// not kept past its global (it holds its global), so neither holds the other up: a page loaded
// again leaves the old global and its method to be collected together.
//
// What the collection frees of a screen's drawing (its canvases' pixels, the pictures shown of
// them) goes back to the C heap, whose allocator keeps the freed space for later allocations: only
// space at the heap's very end is given back by itself. After roast after roast the heap held some
// 10-25 MB more free space than after the first, in the middle of it, a different amount each time.
// Trimming right after the collection hands every freed page back to the system.
void collect_garbage(gpointer context) {
  full_collection()(static_cast<JSGlobalContextRef>(context));
  malloc_trim(0);
}

// The engine's own caches and compiled code outlive any collection: the engine lets them go only
// when the system runs short, so they grew roast after roast. They are released after the
// collection and before the trim, which then also hands back what the release freed in the C heap.
void release_memory(gpointer context) {
  full_collection()(static_cast<JSGlobalContextRef>(context));
  release_engine_memory();
  malloc_trim(0);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  GObjectPtr<JSCContext> context(webkit_frame_get_js_context_for_script_world(frame, world));
  // The engine's collection is only in its C interface, which takes the global's context.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSGlobalContextRef global_context = webkit_frame_get_javascript_context_for_script_world(frame, world);
  G_GNUC_END_IGNORE_DEPRECATIONS
  GObjectPtr<JSCValue> collect(jsc_value_new_function(context.get(), "collectGarbage", G_CALLBACK(collect_garbage),
                                                      global_context, nullptr, G_TYPE_NONE, 0));
  GObjectPtr<JSCValue> release(jsc_value_new_function(context.get(), "releaseMemory", G_CALLBACK(release_memory),
                                                      global_context, nullptr, G_TYPE_NONE, 0));
  GObjectPtr<JSCValue> calls(jsc_value_new_object(context.get(), nullptr, nullptr));
  jsc_value_object_set_property(calls.get(), "collectGarbage", collect.get());
  jsc_value_object_set_property(calls.get(), "releaseMemory", release.get());
  GObjectPtr<JSCValue> global(jsc_context_get_global_object(context.get()));
  jsc_value_object_set_property(global.get(), kWebProcessGlobal, calls.get());
}

}  // namespace

void offer_garbage_collection() {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}

}  // namespace quillmor::web_process
