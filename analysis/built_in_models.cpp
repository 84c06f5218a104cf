// Where the built-in models are made from their prepared forms, and what
// reaches for all of them; in the library of the prepared models, so that
// hosts without them link none.
#include "built_in_models.h"

#include "language_model.h"
#include "model_internals.h"
#include "prepared_model.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace caesar::analysis {

const LanguageModel& LanguageModel::builtIn(std::string_view code)
{
    const std::vector<Language>& languages = builtInLanguages();
    const auto language =
        std::find_if(languages.begin(), languages.end(),
                     [code](const Language& candidate) { return candidate.code == code; });
    if (language == languages.end()) {
        throw std::invalid_argument("no built-in language has the code \"" + std::string(code) +
                                    "\"");
    }
    const auto index = static_cast<std::size_t>(language - languages.begin());
    // Each made when first asked for, which reads nothing of its tables: a
    // host that needs one language touches the pages of that one alone.
    static std::array<std::once_flag, detail::builtInLanguageCount> made;
    static std::array<std::optional<LanguageModel>, detail::builtInLanguageCount> models;
    std::call_once(made[index], [index] {
        models[index] = LanguageModel(std::make_shared<const detail::ModelParts>(
            detail::readPreparedModel(detail::builtInModels()[index])));
    });
    return *models[index];
}

std::vector<const LanguageModel*> builtInLanguageModels()
{
    std::vector<const LanguageModel*> models;
    for (const Language& language : builtInLanguages()) {
        models.push_back(&LanguageModel::builtIn(language.code));
    }
    return models;
}

std::vector<const LanguageModel*> Breaker::builtInModels(std::string_view code)
{
    if (code == "auto") {
        return builtInLanguageModels();
    }
    return {&LanguageModel::builtIn(code)};
}

std::vector<const LanguageModel*> Breaker::otherBuiltInModels(std::string_view code)
{
    if (code == "auto") {
        return {};
    }
    const LanguageModel* own = &LanguageModel::builtIn(code);
    std::vector<const LanguageModel*> others = builtInLanguageModels();
    others.erase(std::find(others.begin(), others.end(), own));
    return others;
}

LanguageRanking rankShiftsInBuiltInLanguages(std::string_view text, TextEnd end)
{
    return rankShifts(text, builtInLanguageModels(), end);
}

} // namespace caesar::analysis
