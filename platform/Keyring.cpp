#include "platform/Keyring.h"

#include <libsecret/secret.h>

#include <algorithm>

#include "platform/DebugOutput.h"

struct Keyring::Schema {
    std::string name;
    std::vector<std::string> attributeNames;
    SecretSchema schema{};
};

namespace {

// Every call runs on this one main context, one call at a time: libsecret's shared service
// object delivers its signals to the context it was made on, and they are taken at the
// next call instead of piling up in contexts nobody serves.
GMainContext* CallContext() {
    static GMainContext* const context = g_main_context_new();
    return context;
}

std::mutex& CallMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

// One call of the service, its answer taken on the calling thread; a timeout cancels the
// call at the limit, as Abort does from outside.
class KeyringCall {
public:
    KeyringCall(Keyring& owner, Keyring::Limit limit)
        : serial_(CallMutex()), owner_(owner), cancellable_(g_cancellable_new()) {
        g_main_context_push_thread_default(CallContext());
        std::lock_guard lock(owner_.mutex_);
        if (owner_.aborted_) {
            g_cancellable_cancel(cancellable_);
        }
        owner_.running_ = cancellable_;
        timeout_ = g_timeout_source_new(static_cast<guint>(limit.count()));
        g_source_set_callback(timeout_, &KeyringCall::TimeUp, cancellable_, nullptr);
        g_source_attach(timeout_, CallContext());
    }

    ~KeyringCall() {
        {
            std::lock_guard lock(owner_.mutex_);
            owner_.running_ = nullptr;
        }
        g_source_destroy(timeout_);
        g_source_unref(timeout_);
        if (result_ != nullptr) {
            g_object_unref(result_);
        }
        // What the call still had queued runs here, before the next call.
        while (g_main_context_iteration(CallContext(), FALSE)) {
        }
        g_main_context_pop_thread_default(CallContext());
        g_object_unref(cancellable_);
    }
    KeyringCall(const KeyringCall&) = delete;
    KeyringCall& operator=(const KeyringCall&) = delete;

    GCancellable* Cancellable() const { return cancellable_; }

    static void Done(GObject*, GAsyncResult* result, gpointer self) {
        static_cast<KeyringCall*>(self)->result_ = G_ASYNC_RESULT(g_object_ref(result));
    }

    // The call's result, once it answered, failed or was cancelled.
    GAsyncResult* Wait() {
        while (result_ == nullptr) {
            g_main_context_iteration(CallContext(), TRUE);
        }
        return result_;
    }

    // Says why a call failed (diagnostics only: no secret is ever in an error).
    static KeyringStatus Failed(GError* error) {
        DebugOutput(std::string("keyring: ") + (error != nullptr ? error->message : "failed"));
        g_clear_error(&error);
        return KeyringStatus::Unavailable;
    }

private:
    static gboolean TimeUp(gpointer cancellable) {
        g_cancellable_cancel(G_CANCELLABLE(cancellable));
        return G_SOURCE_REMOVE;
    }

    std::lock_guard<std::mutex> serial_;
    Keyring& owner_;
    GCancellable* cancellable_;
    GSource* timeout_ = nullptr;
    GAsyncResult* result_ = nullptr;
};

namespace {

// The attributes as libsecret takes them; the texts stay owned by the map.
class AttributeTable {
public:
    explicit AttributeTable(const KeyringAttributes& attributes)
        : table_(g_hash_table_new(g_str_hash, g_str_equal)) {
        for (const auto& [name, value] : attributes) {
            g_hash_table_insert(table_, const_cast<char*>(name.c_str()),
                                const_cast<char*>(value.c_str()));
        }
    }
    ~AttributeTable() { g_hash_table_unref(table_); }
    AttributeTable(const AttributeTable&) = delete;
    AttributeTable& operator=(const AttributeTable&) = delete;

    GHashTable* Get() const { return table_; }

private:
    GHashTable* table_;
};

// libsecret reaches the service over the process's shared session connection, which by
// default ends the whole process when the bus goes away; losing the keyring must not.
void KeepProcessWhenBusCloses() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus != nullptr) {
        g_dbus_connection_set_exit_on_close(bus, FALSE);
        g_object_unref(bus);
    }
}

}  // namespace

Keyring::Keyring(std::string schemaName, std::vector<std::string> attributeNames)
    : schema_(std::make_unique<Schema>()) {
    schema_->name = std::move(schemaName);
    schema_->attributeNames = std::move(attributeNames);
    schema_->schema.name = schema_->name.c_str();
    schema_->schema.flags = SECRET_SCHEMA_NONE;
    const size_t count =
        std::min(schema_->attributeNames.size(), std::size(schema_->schema.attributes) - 1);
    for (size_t i = 0; i < count; ++i) {
        schema_->schema.attributes[i] = {schema_->attributeNames[i].c_str(),
                                         SECRET_SCHEMA_ATTRIBUTE_STRING};
    }
}

Keyring::~Keyring() = default;

KeyringLookup Keyring::Lookup(const KeyringAttributes& attributes, Limit limit) {
    KeepProcessWhenBusCloses();
    KeyringCall call(*this, limit);
    const AttributeTable table(attributes);
    secret_password_lookupv(&schema_->schema, table.Get(), call.Cancellable(), &KeyringCall::Done,
                            &call);
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_finish(call.Wait(), &error);
    if (error != nullptr) {
        return {KeyringCall::Failed(error), {}};
    }
    if (secret == nullptr) {
        return {KeyringStatus::NotFound, {}};
    }
    KeyringLookup found{KeyringStatus::Ok, secret};
    secret_password_free(secret);
    return found;
}

KeyringStatus Keyring::Store(const std::string& label, const KeyringAttributes& attributes,
                             const std::string& secret, Limit limit) {
    KeepProcessWhenBusCloses();
    KeyringCall call(*this, limit);
    const AttributeTable table(attributes);
    secret_password_storev(&schema_->schema, table.Get(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                           secret.c_str(), call.Cancellable(), &KeyringCall::Done, &call);
    GError* error = nullptr;
    if (!secret_password_store_finish(call.Wait(), &error)) {
        return KeyringCall::Failed(error);
    }
    return KeyringStatus::Ok;
}

KeyringStatus Keyring::Clear(const KeyringAttributes& attributes, Limit limit) {
    KeepProcessWhenBusCloses();
    KeyringCall call(*this, limit);
    const AttributeTable table(attributes);
    secret_password_clearv(&schema_->schema, table.Get(), call.Cancellable(), &KeyringCall::Done,
                           &call);
    GError* error = nullptr;
    secret_password_clear_finish(call.Wait(), &error);
    return error != nullptr ? KeyringCall::Failed(error) : KeyringStatus::Ok;
}

void Keyring::Abort() {
    std::lock_guard lock(mutex_);
    aborted_ = true;
    if (running_ != nullptr) {
        g_cancellable_cancel(G_CANCELLABLE(running_));
    }
}
