/*
 * Looks up the dialog texts for a locale code in a table fixed at compile time. The lookup goes
 * through a search that may find nothing, and the public function then falls back to the table's
 * first row. Nothing is built or changed at run time, so calls share no mutable state and need no
 * order.
 */
#include "shell/native_dialog_texts.hpp"

#include <algorithm>
#include <array>


namespace quillmor::shell {
namespace {

// Pairs a locale code with its texts. The views point at string literals, which live as long as
// the program, so a row owns nothing and needs no cleanup.
struct LocaleTexts {
  std::string_view locale;
  // Filled by position, so a row's order must follow the fields of NativeDialogTexts: in the de-DE
  // row "Speichern" comes second and lands in save. All the fields have one type, so two swapped
  // texts would still compile.
  NativeDialogTexts texts;
};

// One row a language, in the order of the page's language list; the first is the fallback.
constexpr std::array<LocaleTexts, 18> kTexts{{
    {"en-GB",
     {"Save File", "Save", "Cancel", "Not saved", "The file was not saved", "Close", "Select File", "Open"}},
    {"en-US",
     {"Save File", "Save", "Cancel", "Not saved", "The file was not saved", "Close", "Select File", "Open"}},
    {"de-DE",
     {"Datei speichern", "Speichern", "Abbrechen", "Nicht gespeichert", "Die Datei wurde nicht gespeichert",
      "Schließen", "Datei auswählen", "Öffnen"}},
    {"it-IT",
     {"Salva file", "Salva", "Annulla", "Non salvato", "Il file non è stato salvato", "Chiudi", "Seleziona file",
      "Apri"}},
    {"fr-FR",
     {"Enregistrer le fichier", "Enregistrer", "Annuler", "Non enregistré", "Le fichier n’a pas été enregistré",
      "Fermer", "Sélectionner un fichier", "Ouvrir"}},
    {"es-ES",
     {"Guardar archivo", "Guardar", "Cancelar", "No guardado", "El archivo no se ha guardado", "Cerrar",
      "Seleccionar archivo", "Abrir"}},
    {"es-419",
     {"Guardar archivo", "Guardar", "Cancelar", "No guardado", "El archivo no se guardó", "Cerrar",
      "Seleccionar archivo", "Abrir"}},
    {"pt-BR",
     {"Salvar arquivo", "Salvar", "Cancelar", "Não salvo", "O arquivo não foi salvo", "Fechar", "Selecionar arquivo",
      "Abrir"}},
    {"ja-JP",
     {"ファイルを保存", "保存", "キャンセル", "保存されていません", "ファイルは保存されませんでした", "閉じる", "ファイルを選択", "開く"}},
    {"nl-NL",
     {"Bestand opslaan", "Opslaan", "Annuleren", "Niet opgeslagen", "Het bestand is niet opgeslagen", "Sluiten",
      "Bestand kiezen", "Openen"}},
    {"el-GR",
     {"Αποθήκευση αρχείου", "Αποθήκευση", "Ακύρωση", "Δεν αποθηκεύτηκε", "Το αρχείο δεν αποθηκεύτηκε", "Κλείσιμο",
      "Επιλογή αρχείου", "Άνοιγμα"}},
    {"fi-FI",
     {"Tallenna tiedosto", "Tallenna", "Peruuta", "Ei tallennettu", "Tiedostoa ei tallennettu", "Sulje",
      "Valitse tiedosto", "Avaa"}},
    {"et-EE",
     {"Salvesta fail", "Salvesta", "Tühista", "Pole salvestatud", "Faili ei salvestatud", "Sulge", "Vali fail", "Ava"}},
    {"lv-LV",
     {"Saglabāt failu", "Saglabāt", "Atcelt", "Nav saglabāts", "Fails netika saglabāts", "Aizvērt", "Izvēlēties failu",
      "Atvērt"}},
    {"lt-LT",
     {"Išsaugoti failą", "Išsaugoti", "Atšaukti", "Neišsaugota", "Failas nebuvo išsaugotas", "Uždaryti",
      "Pasirinkti failą", "Atverti"}},
    {"sk-SK",
     {"Uložiť súbor", "Uložiť", "Zrušiť", "Neuložené", "Súbor sa neuložil", "Zavrieť", "Vybrať súbor", "Otvoriť"}},
    {"sl-SI",
     {"Shrani datoteko", "Shrani", "Prekliči", "Ni shranjeno", "Datoteka ni bila shranjena", "Zapri", "Izberi datoteko",
      "Odpri"}},
    {"pt-PT",
     {"Guardar ficheiro", "Guardar", "Cancelar", "Não guardado", "O ficheiro não foi guardado", "Fechar",
      "Selecionar ficheiro", "Abrir"}},
}};

// Gives null for an unknown code and leaves the fallback to the caller. The pointer leads into the
// static table and stays valid.
const LocaleTexts* texts_of(std::string_view locale) {
  // The whole code must match, case included: "pt-PT" passes over the pt-BR row and finds its own,
  // while "pt" or "pt-pt" finds none.
  auto it = std::find_if(kTexts.begin(), kTexts.end(), [&](const LocaleTexts& row) { return row.locale == locale; });
  return it == kTexts.end() ? nullptr : &*it;
}

}  // namespace

const NativeDialogTexts& native_dialog_texts(std::string_view locale) {
  const auto* row = texts_of(locale);
  // The fallback is whichever row stands first, now en-GB, so reordering the table changes it. An
  // empty code ends here too.
  return (row ? row : &kTexts.front())->texts;
}

}  // namespace quillmor::shell
