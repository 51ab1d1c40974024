// The page's own words, in one place.
export const TEXTS = {
  title: 'Pisarel Viewer @PISAREL_VERSION_TEXT@', // the version filled in by the build
  not_found: 'Не найдено',
  unreadable: name => `Файл «${name}» не читается; показаны прочитанные строки.`,
  not_opened: name => `Файл «${name}» не открылся.`,
  other_site: path =>
    `Документ «${path}» не с этого сайта: открываются только документы этого сайта.`,
  out_of_memory: lines => `Не хватило памяти: загружено строк — ${lines}.`,
  many_pages: pages => `В документе ${pages} стр. Печатать всё?`,
  zoom: scale => `×${scale}`,
  margins: least => `Поля, мм (не меньше ${least})`,
};
