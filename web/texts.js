// The page's own words, in one place.
export const TEXTS = {
  title: 'Pisarel Viewer @PISAREL_VERSION_TEXT@', // the version filled in by the build
  not_found: 'Не найдено',
  find_searching: 'Поиск…',
  find_after_load: 'Поиск — после загрузки: документ ещё читается…',
  find_count: (index, total) => `${index} из ${total}`,
  find_wrapped: direction => (direction > 0 ? 'продолжен с начала' : 'продолжен с конца'),
  unreadable: name => `Файл «${name}» не читается; показаны прочитанные строки.`,
  not_opened: name => `Файл «${name}» не открылся.`,
  other_site: path =>
    `Документ «${path}» не с этого сайта: открываются только документы этого сайта.`,
  out_of_memory: lines => `Не хватило памяти: загружено строк — ${lines}.`,
  too_many_pages: (pages, limit) =>
    `В документе ${pages} стр., а браузер печатает не больше ${limit} стр. такого размера: весь документ печатает программа для Windows или pisarel-convert --to pdf.`,
  no_memory_for_print: 'Не хватает памяти для печати: ничего не напечатано.',
  print_stopped: 'Печать остановлена: ничего не напечатано.',
  zoom: scale => `×${scale}`,
  loading: 'загрузка…',
  // The chrome's place in the document, from 1; the top line past the last: the end.
  position: (top, lines) =>
    lines === 0
      ? 'строк нет'
      : top < lines
        ? `строка ${top + 1} из ${lines}`
        : `конец, строк: ${lines}`,
  margins: least => `Поля, мм (не меньше ${least})`,
  // The page setup's word on lines wider than the printed page, as the converter says it.
  cut_lines: ({ cut, widest, page_columns, turning_keeps }) =>
    `Строк шире страницы: ${cut} (самая длинная — ${widest} зн., на странице помещается ` +
    `${page_columns}); они будут обрезаны по краю. ` +
    (turning_keeps
      ? 'Альбомная ориентация или «По ширине строк» сохранят их целиком.'
      : '«По ширине строк» сохранит их целиком.'),
  // The search of a folder.
  folder_reading: count => `Чтение папки… документов: ${count}`,
  folder_unreadable: 'Папка не читается.',
  folder_no_documents: 'В папке нет документов (*.psr, *.txt).',
  folder_documents: count => `Документов: ${count}`,
  folder_file_line: line => `строка файла ${line}`,
  folder_searching: ({ done, lines }, total) =>
    `Поиск: ${done} из ${total} · найдено строк: ${lines}`,
  folder_found: ({ lines, documents_found, unreadable }, total, shown) =>
    (lines
      ? `Найдено строк: ${lines} в документах: ${documents_found} из ${total}`
      : `Не найдено (документов: ${total})`) +
    (shown < lines ? ` · показаны первые ${shown}` : '') +
    (unreadable ? ` · не прочитано: ${unreadable}` : ''),
  folder_stopped: ({ done, lines }, total) =>
    `Остановлено: просмотрено ${done} из ${total} · найдено строк: ${lines}`,
  cut_fitted: ({ widest }) =>
    `Страница уменьшается по самой длинной строке (${widest} зн.): ни одна не обрезается.`,
  documents: 'Документы',
  bad_address: text =>
    `Имя документа в адресе («#src=${text}») записано неверно: знак % в нём пишется как %25.`,
  reload_refused: name =>
    `Файл «${name}» изменился, а браузер не даёт прочитать его снова: показан прежний текст. Откройте файл заново (Ctrl+O).`,
  reload_unreadable: name => `Файл «${name}» не перечитался: показан прежний текст.`,
  reload_no_memory: name => `Не хватает памяти для нового чтения «${name}»: показан прежний текст.`,
  reload_stopped: name => `Обновление «${name}» остановлено: показан прежний текст.`,
  // In the view's place until a document is opened.
  welcome: 'Откройте документ: кнопка «Открыть…» или перетащите файл сюда',
  // The bar's notice of the lines the viewer's reading leaves out, the converter's count.
  lines_not_shown: count => `Не показано строк файла: ${count}`,
  lines_not_shown_why: ({ unterminated, long_lines, nul_lines }) =>
    [
      unterminated ? 'последняя строка без перевода строки' : '',
      long_lines ? `длиннее 510 байт: ${long_lines} (видны только их концы)` : '',
      nul_lines ? `с байтом NUL: ${nul_lines}` : '',
    ]
      .filter(Boolean)
      .join('; '),
  show_whole_lines: 'Показать строки целиком',
  whole_lines_shown: 'Строки файла показаны целиком',
  show_viewer_lines: 'Показать как обычно',
  not_text: (name, percent) =>
    `Файл «${name}» не похож на текстовый документ (${percent} % управляющих байтов); показан как есть.`,
  utf8: name =>
    `Файл «${name}» похож на текст в UTF-8, а не в CP866: русские буквы показаны неверно.`,
  no_memory_for_view:
    'Не хватает памяти для показа документа в окне такого размера: уменьшите окно или масштаб.',
  no_memory_for_copy: 'Не хватает памяти для копирования: ничего не скопировано.',
  too_large_to_copy: mb =>
    `Выделено больше ${mb} МБ текста — столько не копируется; весь документ сохраняется как текст (Ctrl+S).`,
  save_stopped: 'Сохранение как текст остановлено: файл не записан.',
  save_failed: name => `Файл «${name}» не записался.`,
  text_file: 'Текст',
  no_memory_for_save: 'Не хватает памяти для сохранения как текст: сохранение остановлено.',
};
