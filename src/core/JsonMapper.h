#pragma once
// The JSON mapper: reads and writes every model through its table of (JSON key, field) pairs.
// Include it from source files only; it pulls in the whole JSON library.
//
// Reading rules:
// - An absent or null key leaves an optional field empty (std::optional, a null shared_ptr,
//   an empty list); 0 and false are values, not absence. A list that must tell absent from
//   empty is a std::optional of a list.
// - A required key that is absent or null fails the read.
// - A value that does not convert to its field's type fails the read, whether the field is
//   required or optional; so does a nested model or list element that fails.
// - Numbers that arrive as text and text fields that arrive as numbers are converted. A flag
//   takes true or false, a number (non-zero is true) or a text of either ("1", "0", "true").
// - A number that is not finite ("nan", "inf", 1e999) fails any number field or flag; an
//   integer field refuses a value outside its type's range or with a fraction.
// - A field declared lenient (data the client carries but never judges by) is left unset when
//   its value does not convert, and the read goes on.
// - Unknown keys are ignored.
// - Local fields (the device's own state, such as a file's local path) are read only from the
//   app's own stored JSON (fromStoredJson), never from an answer or a peer's message.
// Writing omits empty fields and includes local ones, so a model read back from its own stored
// text is the same.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/JsonFields.h"
#include "core/ModelPart.h"
#include "core/QMSafeMutableArray.h"
#include "foundation/JsonText.h"
#include "foundation/Observable.h"

namespace quelto {

template <class Model>
concept JsonModel = requires {
    { Model::jsonFields() } -> std::same_as<const JsonFields<Model>&>;
};

template <JsonModel Model>
bool readJsonInto(Model& model, const nlohmann::json& value);
template <JsonModel Model>
nlohmann::json toJson(const Model& model);

namespace json_detail {

// Set while the app's own stored JSON is read, so that nested models take local fields too.
inline thread_local bool readingStoredJson = false;
// Set while a model made for the read is filled, so that the nested models its constructor
// made are still empty.
inline thread_local bool readingFreshModel = false;
// Set while the JSON read is the reader's own, parsed for this read alone and dropped after it:
// its texts are moved into the model instead of copied. A key that feeds two fields is copied.
inline thread_local bool takingTexts = false;

// Sets one of the flags above for its lifetime.
class ReadingScope {
public:
    explicit ReadingScope(bool& flag, bool value = true)
        : flag_(flag), previous_(std::exchange(flag, value)) {}
    ~ReadingScope() { flag_ = previous_; }
    ReadingScope(const ReadingScope&) = delete;
    ReadingScope& operator=(const ReadingScope&) = delete;

private:
    bool& flag_;
    bool previous_;
};

}  // namespace json_detail

// How one C++ type reads from and writes to a JSON value.
template <class T, class Enable = void>
struct JsonValue;

template <>
struct JsonValue<double> {
    static bool read(const nlohmann::json& json, double& out) {
        double number = 0;
        if (json.is_number()) {
            number = json.get<double>();
        } else if (json.is_string()) {
            const std::string& text = json.get_ref<const std::string&>();
            const char* end = text.data() + text.size();
            const auto [stop, error] = std::from_chars(text.data(), end, number);
            if (text.empty() || error != std::errc() || stop != end) {
                return false;
            }
        } else {
            return false;
        }
        if (!std::isfinite(number)) {
            return false;
        }
        out = number;
        return true;
    }
    static nlohmann::json write(double value) { return value; }
};

template <>
struct JsonValue<bool> {
    static bool read(const nlohmann::json& json, bool& out) {
        if (json.is_boolean()) {
            out = json.get<bool>();
            return true;
        }
        if (json.is_string()) {
            const std::string& text = json.get_ref<const std::string&>();
            if (text == "true" || text == "false") {
                out = text == "true";
                return true;
            }
        }
        double number = 0;
        if (!JsonValue<double>::read(json, number)) {
            return false;
        }
        out = number != 0;
        return true;
    }
    static nlohmann::json write(bool value) { return value; }
};

template <class Integer>
struct JsonValue<Integer, std::enable_if_t<std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>>> {
    static bool read(const nlohmann::json& json, Integer& out) {
        std::int64_t number = 0;
        if (!readInt64(json, number) || !std::in_range<Integer>(number)) {
            return false;
        }
        out = static_cast<Integer>(number);
        return true;
    }
    static nlohmann::json write(Integer value) { return value; }

private:
    static bool readInt64(const nlohmann::json& json, std::int64_t& out) {
        if (json.is_number_unsigned()) {
            const std::uint64_t number = json.get<std::uint64_t>();
            out = static_cast<std::int64_t>(number);
            return std::in_range<std::int64_t>(number);
        }
        if (json.is_number_integer()) {
            out = json.get<std::int64_t>();
            return true;
        }
        if (json.is_number_float()) {
            // A whole number written with a fraction part, such as 12.0.
            const double number = json.get<double>();
            constexpr double kLimit = 9.2e18;
            if (!(number > -kLimit && number < kLimit) || std::trunc(number) != number) {
                return false;
            }
            out = static_cast<std::int64_t>(number);
            return true;
        }
        if (json.is_string()) {
            const std::string& text = json.get_ref<const std::string&>();
            const char* end = text.data() + text.size();
            const auto [stop, error] = std::from_chars(text.data(), end, out);
            return !text.empty() && error == std::errc() && stop == end;
        }
        return false;
    }
};

template <>
struct JsonValue<std::string> {
    static bool read(const nlohmann::json& json, std::string& out) {
        if (json.is_string()) {
            if (json_detail::takingTexts) {
                // The value is the reader's own (fromJsonText), read once: not const at heart.
                out = std::move(const_cast<nlohmann::json&>(json).get_ref<std::string&>());
            } else {
                out = json.get_ref<const std::string&>();
            }
            return true;
        }
        if (json.is_number()) {
            out = jsonText(json);
            return true;
        }
        return false;
    }
    static nlohmann::json write(const std::string& value) { return value; }
};

template <>
struct JsonValue<nlohmann::json> {
    static bool read(const nlohmann::json& json, nlohmann::json& out) {
        out = json;
        return true;
    }
    static nlohmann::json write(const nlohmann::json& value) { return value; }
};

// Free-form JSON in a model whose header must stay light (it names only json_fwd.hpp).
template <>
struct JsonValue<std::shared_ptr<nlohmann::json>> {
    static bool read(const nlohmann::json& json, std::shared_ptr<nlohmann::json>& out) {
        out = std::make_shared<nlohmann::json>(json);
        return true;
    }
    static nlohmann::json write(const std::shared_ptr<nlohmann::json>& value) { return *value; }
};

template <JsonModel Model>
struct JsonValue<std::shared_ptr<Model>> {
    static bool read(const nlohmann::json& json, std::shared_ptr<Model>& out) {
        // A fresh model's nested model that only this field holds is one its constructor made
        // empty (a post's author): it is read into rather than made again.
        const bool empty = json_detail::readingFreshModel && out && out.use_count() == 1;
        auto model = empty ? out : std::make_shared<Model>();
        json_detail::ReadingScope fresh(json_detail::readingFreshModel);
        if (!Model::jsonFields().read(*model, json)) {
            return false;
        }
        out = std::move(model);
        return true;
    }
    static nlohmann::json write(const std::shared_ptr<Model>& value) { return toJson(*value); }
};

template <class Element>
struct JsonValue<std::vector<Element>> {
    static bool read(const nlohmann::json& json, std::vector<Element>& out) {
        if (!json.is_array()) {
            return false;
        }
        std::vector<Element> elements;
        elements.reserve(json.size());
        for (const nlohmann::json& item : json) {
            Element element{};
            if (!JsonValue<Element>::read(item, element)) {
                return false;
            }
            elements.push_back(std::move(element));
        }
        out = std::move(elements);
        return true;
    }
    static nlohmann::json write(const std::vector<Element>& value) {
        nlohmann::json array = nlohmann::json::array();
        for (const Element& element : value) {
            array.push_back(JsonValue<Element>::write(element));
        }
        return array;
    }
};

namespace json_detail {

// Whether a field holds nothing, so that writing leaves its key out.
template <class T>
bool isEmpty(const T&) {
    return false;
}
template <class T>
bool isEmpty(const std::optional<T>& value) {
    return !value.has_value();
}
template <class T>
bool isEmpty(const std::shared_ptr<T>& value) {
    return value == nullptr;
}
template <class T>
bool isEmpty(const std::vector<T>& value) {
    return value.empty();
}
inline bool isEmpty(const nlohmann::json& value) { return value.is_null(); }

template <class T>
bool readValue(const nlohmann::json& json, T& out) {
    return JsonValue<T>::read(json, out);
}
template <class T>
bool readValue(const nlohmann::json& json, std::optional<T>& out) {
    T value{};
    if (!JsonValue<T>::read(json, value)) {
        return false;
    }
    out = std::move(value);
    return true;
}

// An observable field is read and written through its value; a read sets it, so its
// observers hear of it.
template <class T>
bool isEmpty(const Observable<T>& value) {
    return isEmpty(value.get());
}
template <class T>
bool readValue(const nlohmann::json& json, Observable<T>& out) {
    T value{};
    if (!readValue(json, value)) {
        return false;
    }
    out.set(std::move(value));
    return true;
}

template <class T>
nlohmann::json writeValue(const T& value) {
    return JsonValue<T>::write(value);
}
template <class T>
nlohmann::json writeValue(const std::optional<T>& value) {
    return JsonValue<T>::write(*value);
}
template <class T>
nlohmann::json writeValue(const Observable<T>& value) {
    return writeValue(value.get());
}

// A lock-guarded list is read and written whole, each under the list's lock.
template <class T>
bool isEmpty(const QMSafeMutableArray<T>& list) {
    return list.count() == 0;
}
template <class T>
bool readValue(const nlohmann::json& json, QMSafeMutableArray<T>& out) {
    std::vector<std::shared_ptr<T>> items;
    if (!readValue(json, items)) {
        return false;
    }
    out.replaceAllObjects(std::move(items));
    return true;
}
template <class T>
nlohmann::json writeValue(const QMSafeMutableArray<T>& list) {
    return writeValue(list.allObjects());
}

}  // namespace json_detail

template <class Model>
class JsonFields {
public:
    // Every field of a base model's table, read into and written from the base part.
    template <class Base>
        requires std::is_base_of_v<Base, Model>
    JsonFields& inherit(const JsonFields<Base>& base) {
        for (const auto& binding : base.bindings_) {
            append(Binding{binding.key, binding.required, binding.local,
                           [read = binding.read](Model& model, const nlohmann::json& json) {
                               return read(static_cast<Base&>(model), json);
                           },
                           [write = binding.write](const Model& model, nlohmann::json& object) {
                               write(static_cast<const Base&>(model), object);
                           }});
        }
        return *this;
    }

    template <class Value>
    JsonFields& required(std::string key, Value Model::*member) {
        return add(std::move(key), member, true);
    }

    template <class Value>
    JsonFields& optional(std::string key, Value Model::*member) {
        return add(std::move(key), member, false);
    }

    // An optional field kept in a part of the model (core/ModelPart.h), under the model's own
    // key: the part is made when the key is read.
    template <class Part, class Value>
    JsonFields& optional(std::string key, ModelPart<Part> Model::*part, Value Part::*member) {
        return bind<Value>(
            std::move(key),
            [part, member](Model& model) -> Value& { return (model.*part).edit().*member; },
            [part, member](const Model& model) -> const Value* {
                const ModelPart<Part>& held = model.*part;
                return held.isMade() ? &(held.get().*member) : nullptr;
            },
            false, false, false);
    }

    // An optional field that only the device sets: written like any other, read only from
    // stored JSON.
    template <class Value>
    JsonFields& local(std::string key, Value Model::*member) {
        return add(std::move(key), member, false, true);
    }

    // An optional field the client carries but never judges by: a value that does not convert
    // leaves it unset instead of failing the read.
    template <class Value>
    JsonFields& lenient(std::string key, Value Model::*member) {
        return add(std::move(key), member, false, false, true);
    }

    // Makes the fields already in the table under `key` (an inherited envelope's `meta`, say)
    // required.
    JsonFields& requiring(const std::string& key) {
        for (Binding& binding : bindings_) {
            if (binding.key == key) {
                binding.required = true;
            }
        }
        countRequired();
        return *this;
    }

    // Walks the object's own keys, not the table: an answer carries a few of a model's many
    // fields, and each key finds its fields in one look-up.
    bool read(Model& model, const nlohmann::json& object) const {
        if (!object.is_object()) {
            return false;
        }
        const bool stored = json_detail::readingStoredJson;
        std::size_t requiredFound = 0;
        for (const auto& [key, value] :
             object.template get_ref<const nlohmann::json::object_t&>()) {
            const auto found = bindingsByKey_.find(key);
            if (found == bindingsByKey_.end() || value.is_null()) {
                continue;
            }
            // A text read into one field cannot be moved into the next.
            json_detail::ReadingScope copied(json_detail::takingTexts,
                                             json_detail::takingTexts && found->second.size() == 1);
            for (const std::size_t index : found->second) {
                const Binding& binding = bindings_[index];
                if (binding.local && !stored) {
                    continue;
                }
                if (!binding.read(model, value)) {
                    return false;
                }
                requiredFound += binding.required ? 1 : 0;
            }
        }
        return requiredFound == requiredCount(stored);
    }

    void write(const Model& model, nlohmann::json& object) const {
        for (const Binding& binding : bindings_) {
            binding.write(model, object);
        }
    }

private:
    template <class Other>
    friend class JsonFields;

    struct Binding {
        std::string key;
        bool required;
        bool local;
        std::function<bool(Model&, const nlohmann::json&)> read;
        std::function<void(const Model&, nlohmann::json&)> write;
    };

    template <class Value>
    JsonFields& add(std::string key, Value Model::*member, bool required, bool local = false,
                    bool lenient = false) {
        return bind<Value>(
            std::move(key), [member](Model& model) -> Value& { return model.*member; },
            [member](const Model& model) -> const Value* { return &(model.*member); }, required,
            local, lenient);
    }

    // `edit(model)` gives the field to read into, `find(model)` the field to write or null.
    template <class Value, class Edit, class Find>
    JsonFields& bind(std::string key, Edit edit, Find find, bool required, bool local,
                     bool lenient) {
        const std::string name = key;
        append(Binding{std::move(key), required, local,
                       [edit, lenient](Model& model, const nlohmann::json& json) {
                           return json_detail::readValue(json, edit(model)) || lenient;
                       },
                       [find, name](const Model& model, nlohmann::json& object) {
                           const Value* value = find(model);
                           if (value != nullptr && !json_detail::isEmpty(*value)) {
                               object[name] = json_detail::writeValue(*value);
                           }
                       }});
        return *this;
    }

    // The fields a read must find: local ones count only in the app's own stored JSON.
    std::size_t requiredCount(bool stored) const {
        return stored ? requiredStored_ : requiredAnswered_;
    }

    void append(Binding binding) {
        bindingsByKey_[binding.key].push_back(bindings_.size());
        bindings_.push_back(std::move(binding));
        countRequired();
    }

    void countRequired() {
        requiredStored_ = 0;
        requiredAnswered_ = 0;
        for (const Binding& binding : bindings_) {
            requiredStored_ += binding.required ? 1 : 0;
            requiredAnswered_ += binding.required && !binding.local ? 1 : 0;
        }
    }

    std::vector<Binding> bindings_;
    // Each key's places in `bindings_` (a key may feed more than one field).
    std::unordered_map<std::string, std::vector<std::size_t>> bindingsByKey_;
    std::size_t requiredStored_ = 0;
    std::size_t requiredAnswered_ = 0;
};

// Fills `model` from a JSON object; false when the object does not fit the model. On failure
// the model may be partly filled: read into a fresh model when that matters.
template <JsonModel Model>
bool readJsonInto(Model& model, const nlohmann::json& value) {
    json_detail::ReadingScope existing(json_detail::readingFreshModel, false);
    return Model::jsonFields().read(model, value);
}

// A new model from a JSON value, or null when it does not fit.
template <JsonModel Model>
std::shared_ptr<Model> fromJson(const nlohmann::json& value) {
    auto model = std::make_shared<Model>();
    json_detail::ReadingScope fresh(json_detail::readingFreshModel);
    if (!Model::jsonFields().read(*model, value)) {
        return nullptr;
    }
    return model;
}

// A new model from JSON text, or null when the text is not JSON, nests deeper than
// kMaxJsonDepth, or does not fit.
template <JsonModel Model>
std::shared_ptr<Model> fromJsonText(std::string_view text) {
    nlohmann::json value = parseJsonText(text);
    if (value.is_discarded()) {
        return nullptr;
    }
    json_detail::ReadingScope taking(json_detail::takingTexts);
    return fromJson<Model>(value);
}

// The same from the app's own stored JSON (preferences, database rows), local fields included.
template <JsonModel Model>
std::shared_ptr<Model> fromStoredJson(const nlohmann::json& value) {
    json_detail::ReadingScope stored(json_detail::readingStoredJson);
    return fromJson<Model>(value);
}

template <JsonModel Model>
std::shared_ptr<Model> fromStoredJsonText(std::string_view text) {
    json_detail::ReadingScope stored(json_detail::readingStoredJson);
    return fromJsonText<Model>(text);
}

template <JsonModel Model>
nlohmann::json toJson(const Model& model) {
    nlohmann::json object = nlohmann::json::object();
    Model::jsonFields().write(model, object);
    return object;
}

template <JsonModel Model>
std::string toJsonText(const Model& model) {
    return jsonText(toJson(model));
}

}  // namespace quelto
