#pragma once
// Light declarations for JSON models, for model headers. A model class declares
//
//     static const JsonFields<Model>& jsonFields();
//
// and defines that table in its source file with the builders of JsonMapper.h.

namespace quelto {

template <class Model>
class JsonFields;

}  // namespace quelto
