// The MQTT client library (the MQTT connector), opened on the first call: see
// lib/library_on_demand.hpp. Without it, calls fail as a system error "cannot access a needed
// shared library", which the connector reports as it reports any other.
#include <mosquitto.h>

#include <cerrno>

#include "lib/library_on_demand.hpp"

namespace {

struct MosquittoFunctions {
  decltype(&mosquitto_lib_init) lib_init = nullptr;
  decltype(&mosquitto_new) create = nullptr;
  decltype(&mosquitto_destroy) destroy = nullptr;
  decltype(&mosquitto_username_pw_set) username_pw_set = nullptr;
  decltype(&mosquitto_connect_async) connect_async = nullptr;
  decltype(&mosquitto_disconnect) disconnect = nullptr;
  decltype(&mosquitto_subscribe) subscribe = nullptr;
  decltype(&mosquitto_loop) loop = nullptr;
  decltype(&mosquitto_socket) socket = nullptr;
  decltype(&mosquitto_int_option) int_option = nullptr;
  decltype(&mosquitto_tls_set) tls_set = nullptr;
  decltype(&mosquitto_tls_insecure_set) tls_insecure_set = nullptr;
  decltype(&mosquitto_connect_callback_set) connect_callback_set = nullptr;
  decltype(&mosquitto_disconnect_callback_set) disconnect_callback_set = nullptr;
  decltype(&mosquitto_message_callback_set) message_callback_set = nullptr;
  decltype(&mosquitto_strerror) strerror_text = nullptr;
  decltype(&mosquitto_connack_string) connack_string = nullptr;
  decltype(&mosquitto_sub_topic_check) sub_topic_check = nullptr;
};

const MosquittoFunctions* mosquitto_functions() {
  static const MosquittoFunctions* const loaded = []() -> const MosquittoFunctions* {
    static MosquittoFunctions f;
    using quillmor::function_slot;
    const bool ok = quillmor::open_library_functions(
        "libmosquitto.so.1", {{"mosquitto_lib_init", function_slot(f.lib_init)},
                              {"mosquitto_new", function_slot(f.create)},
                              {"mosquitto_destroy", function_slot(f.destroy)},
                              {"mosquitto_username_pw_set", function_slot(f.username_pw_set)},
                              {"mosquitto_connect_async", function_slot(f.connect_async)},
                              {"mosquitto_disconnect", function_slot(f.disconnect)},
                              {"mosquitto_subscribe", function_slot(f.subscribe)},
                              {"mosquitto_loop", function_slot(f.loop)},
                              {"mosquitto_socket", function_slot(f.socket)},
                              {"mosquitto_int_option", function_slot(f.int_option)},
                              {"mosquitto_tls_set", function_slot(f.tls_set)},
                              {"mosquitto_tls_insecure_set", function_slot(f.tls_insecure_set)},
                              {"mosquitto_connect_callback_set", function_slot(f.connect_callback_set)},
                              {"mosquitto_disconnect_callback_set", function_slot(f.disconnect_callback_set)},
                              {"mosquitto_message_callback_set", function_slot(f.message_callback_set)},
                              {"mosquitto_strerror", function_slot(f.strerror_text)},
                              {"mosquitto_connack_string", function_slot(f.connack_string)},
                              {"mosquitto_sub_topic_check", function_slot(f.sub_topic_check)}});
    return ok ? &f : nullptr;
  }();
  return loaded;
}

// The answer of a call that needs the library when it cannot be loaded.
int library_missing() {
  errno = ELIBACC;
  return MOSQ_ERR_ERRNO;
}

constexpr const char* kLibraryMissingText = "the MQTT client library cannot be loaded";

}  // namespace

QUILLMOR_FORWARDER int mosquitto_lib_init() {
  const auto* f = mosquitto_functions();
  return f ? f->lib_init() : library_missing();
}

QUILLMOR_FORWARDER mosquitto* mosquitto_new(const char* id, bool clean_session, void* user) {
  const auto* f = mosquitto_functions();
  if (!f) {
    library_missing();
    return nullptr;
  }
  return f->create(id, clean_session, user);
}

// The calls below take a client, which only mosquitto_new (with the library loaded) hands out.
QUILLMOR_FORWARDER void mosquitto_destroy(mosquitto* client) { mosquitto_functions()->destroy(client); }

QUILLMOR_FORWARDER int mosquitto_username_pw_set(mosquitto* client, const char* user, const char* password) {
  return mosquitto_functions()->username_pw_set(client, user, password);
}

QUILLMOR_FORWARDER int mosquitto_connect_async(mosquitto* client, const char* host, int port, int keepalive) {
  return mosquitto_functions()->connect_async(client, host, port, keepalive);
}

QUILLMOR_FORWARDER int mosquitto_disconnect(mosquitto* client) { return mosquitto_functions()->disconnect(client); }

QUILLMOR_FORWARDER int mosquitto_subscribe(mosquitto* client, int* mid, const char* topic, int qos) {
  return mosquitto_functions()->subscribe(client, mid, topic, qos);
}

QUILLMOR_FORWARDER int mosquitto_loop(mosquitto* client, int timeout, int max_packets) {
  return mosquitto_functions()->loop(client, timeout, max_packets);
}

QUILLMOR_FORWARDER int mosquitto_socket(mosquitto* client) { return mosquitto_functions()->socket(client); }

QUILLMOR_FORWARDER int mosquitto_int_option(mosquitto* client, mosq_opt_t option, int value) {
  return mosquitto_functions()->int_option(client, option, value);
}

QUILLMOR_FORWARDER int mosquitto_tls_set(mosquitto* client, const char* ca_file, const char* ca_path,
                                         const char* cert_file, const char* key_file,
                                         int (*password_callback)(char* buf, int size, int rwflag, void* userdata)) {
  return mosquitto_functions()->tls_set(client, ca_file, ca_path, cert_file, key_file, password_callback);
}

QUILLMOR_FORWARDER int mosquitto_tls_insecure_set(mosquitto* client, bool value) {
  return mosquitto_functions()->tls_insecure_set(client, value);
}

QUILLMOR_FORWARDER void mosquitto_connect_callback_set(mosquitto* client, void (*on_connect)(mosquitto*, void*, int)) {
  mosquitto_functions()->connect_callback_set(client, on_connect);
}

QUILLMOR_FORWARDER void mosquitto_disconnect_callback_set(mosquitto* client,
                                                          void (*on_disconnect)(mosquitto*, void*, int)) {
  mosquitto_functions()->disconnect_callback_set(client, on_disconnect);
}

QUILLMOR_FORWARDER void mosquitto_message_callback_set(mosquitto* client,
                                                       void (*on_message)(mosquitto*, void*, const mosquitto_message*)) {
  mosquitto_functions()->message_callback_set(client, on_message);
}

QUILLMOR_FORWARDER const char* mosquitto_strerror(int code) {
  const auto* f = mosquitto_functions();
  return f ? f->strerror_text(code) : kLibraryMissingText;
}

QUILLMOR_FORWARDER const char* mosquitto_connack_string(int code) {
  const auto* f = mosquitto_functions();
  return f ? f->connack_string(code) : kLibraryMissingText;
}

QUILLMOR_FORWARDER int mosquitto_sub_topic_check(const char* topic) {
  const auto* f = mosquitto_functions();
  return f ? f->sub_topic_check(topic) : library_missing();
}
