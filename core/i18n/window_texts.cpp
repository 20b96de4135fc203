#include "core/i18n/window_texts.h"

#include <array>

#include "core/i18n/captions.h"

namespace spk {

namespace {

// Hungarian, English, Portuguese, Swahili, Spanish, Russian, Arabic.
using Row = std::array<std::string, kLanguages>;

// In the order of WindowText. "log" and "marker" are the same word in several
// languages; the units and file types keep their symbols.
const std::array<Row, kWindowTexts>& rows() {
  static const std::array<Row, kWindowTexts> t = {{
      // ViewMenu
      {"Nézet", "View", "Exibir", "Mwonekano", "Ver", "Vid", "Ard"},
      // LogItem
      {"log", "log", "log", "log", "log", "log", "log"},
      // LogTip
      {"Logaritmikus beütésskála", "Logarithmic counts scale", "Escala logarítmica de contagens",
       "Kipimo cha logariti cha hesabu", "Escala logarítmica de cuentas",
       "Logarifmicheskaya shkala otschetov", "Miqyas lughariitmi lil'add"},
      // SavePicture
      {"Kép mentése…", "Save picture…", "Salvar imagem…", "Hifadhi picha…", "Guardar imagen…",
       "Sokhranit' risunok…", "Hifz alsura…"},
      // AboutItem
      {"Névjegy", "About", "Sobre", "Kuhusu", "Acerca de", "O programme", "Hawl albarnamaj"},
      // FolderTip
      {"A spektrumfile mappája", "The spectrum file's folder", "Pasta do arquivo de espectro",
       "Folda ya faili ya spektra", "Carpeta del archivo de espectro", "Papka fajla spektra",
       "Mujallad milaf altaif"},
      // FileTip
      {"A spektrumfile neve; módosítása beolvassa a spektrumot",
       "The spectrum file's name; changing it reads the spectrum",
       "Nome do arquivo de espectro; alterá-lo lê o espectro",
       "Jina la faili ya spektra; kulibadilisha kunasoma spektra",
       "Nombre del archivo de espectro; cambiarlo lee el espectro",
       "Imya fajla spektra; ego izmenenie chitaet spektr",
       "Ism milaf altaif; taghyiruh yaqra altaif"},
      // ChannelCountTip
      {"A spektrum csatornáinak száma", "Number of channels of the spectrum",
       "Número de canais do espectro", "Idadi ya chaneli za spektra",
       "Número de canales del espectro", "Chislo kanalov spektra", "Adad qanawat altaif"},
      // JobTip
      {"Az analízis feladatfile neve", "Name of the analysis job file",
       "Nome do arquivo de tarefa da análise", "Jina la faili ya kazi ya uchambuzi",
       "Nombre del archivo de tarea del análisis", "Imya fajla zadaniya analiza",
       "Ism milaf mahammat altahlil"},
      // Marker1, Marker2
      {"marker 1", "marker 1", "marcador 1", "alama 1", "marcador 1", "marker 1", "alama 1"},
      {"marker 2", "marker 2", "marcador 2", "alama 2", "marcador 2", "marker 2", "alama 2"},
      // Marker1Tip, Marker2Tip
      {"Az 1. marker csatornája", "Channel of marker 1", "Canal do marcador 1",
       "Chaneli ya alama 1", "Canal del marcador 1", "Kanal markera 1", "Qanat alalama 1"},
      {"A 2. marker csatornája", "Channel of marker 2", "Canal do marcador 2",
       "Chaneli ya alama 2", "Canal del marcador 2", "Kanal markera 2", "Qanat alalama 2"},
      // CursorChannelTip
      {"Csatorna a kurzor alatt", "Channel under the cursor", "Canal sob o cursor",
       "Chaneli chini ya kiashiria", "Canal bajo el cursor", "Kanal pod kursorom",
       "Alqanat taht almuashshir"},
      // CursorEnergyTip
      {"Energia a kurzor alatt (keV)", "Energy under the cursor (keV)",
       "Energia sob o cursor (keV)", "Nishati chini ya kiashiria (keV)",
       "Energía bajo el cursor (keV)", "Energiya pod kursorom (keV)",
       "Altaqa taht almuashshir (keV)"},
      // CursorCountsTip
      {"Beütésszám a kurzor alatt", "Counts under the cursor", "Contagens sob o cursor",
       "Hesabu chini ya kiashiria", "Cuentas bajo el cursor", "Otschety pod kursorom",
       "Al'add taht almuashshir"},
      // OriginTip
      {"Honnan való a kalibráció", "Where the calibration came from",
       "De onde vem a calibração", "Urekebishaji ulikotoka", "De dónde viene la calibración",
       "Otkuda vzyata kalibrovka", "Masdar almuayara"},
      // GainTip
      {"Az erősítési tényező és forrása", "The gain factor and where it came from",
       "O fator de ganho e sua origem", "Kipengele cha ukuzaji na chanzo chake",
       "El factor de ganancia y su origen", "Koeffitsient usileniya i ego istochnik",
       "Eamil alkasb wamasdaruh"},
      // YmaxTip
      {"A kijelzett maximum", "The maximum shown", "O máximo exibido",
       "Kiwango cha juu kinachoonyeshwa", "El máximo mostrado", "Pokazannyj maksimum",
       "Alhadd al'aqsa almaerud"},
      // ReportNotWritten
      {"A jelentés nem írható: ", "The report cannot be written: ",
       "O relatório não pode ser gravado: ", "Ripoti haiwezi kuandikwa: ",
       "No se puede escribir el informe: ", "Otchet ne mozhet byt' zapisan: ",
       "La yumkin kitabat altaqrir: "},
      // AboutLine
      {"Gamma- és röntgenspektrumok kiértékelése", "Evaluation of gamma and X-ray spectra",
       "Avaliação de espectros gama e de raios X", "Uchambuzi wa spektra za gama na eksirei",
       "Evaluación de espectros gamma y de rayos X", "Obrabotka gamma- i rentgenovskikh spektrov",
       "Tahlil atyaf ghamma wal'ashia alsiniya"},
      // Version, Licence, Source
      {"Verzió: ", "Version: ", "Versão: ", "Toleo: ", "Versión: ", "Versiya: ", "Al'isdar: "},
      {"Licenc: ", "Licence: ", "Licença: ", "Leseni: ", "Licencia: ", "Litsenziya: ",
       "Altarkhis: "},
      {"Forrás: ", "Source: ", "Código-fonte: ", "Chanzo: ", "Código fuente: ", "Iskhodnyj kod: ",
       "Almasdar: "},
      // PngFilter, SvgFilter
      {"PNG kép", "PNG picture", "Imagem PNG", "Picha ya PNG", "Imagen PNG", "Risunok PNG",
       "Surat PNG"},
      {"SVG rajz", "SVG drawing", "Desenho SVG", "Mchoro wa SVG", "Dibujo SVG", "Chertezh SVG",
       "Rasm SVG"},
      // SavePictureTip
      {"A rajz mentése PNG vagy SVG képként", "Save the plot as a PNG or SVG picture",
       "Salvar o gráfico como imagem PNG ou SVG", "Hifadhi mchoro kama picha ya PNG au SVG",
       "Guardar el gráfico como imagen PNG o SVG", "Sokhranit' grafik kak risunok PNG ili SVG",
       "Hifz alrasm kasurat PNG aw SVG"},
      // BadPictureExtension
      {"A kép kiterjesztése .png vagy .svg legyen: ",
       "The picture's extension must be .png or .svg: ",
       "A extensão da imagem deve ser .png ou .svg: ", "Kiendelezi cha picha kiwe .png au .svg: ",
       "La extensión de la imagen debe ser .png o .svg: ",
       "Rasshirenie risunka dolzhno byt' .png ili .svg: ",
       "Yajib an yakun imtidad alsura .png aw .svg: "},
      // PictureNotWritten
      {"A kép nem írható: ", "The picture cannot be written: ",
       "A imagem não pode ser gravada: ", "Picha haiwezi kuandikwa: ",
       "No se puede escribir la imagen: ", "Risunok ne mozhet byt' zapisan: ",
       "La yumkin kitabat alsura: "},
      // FitYmaxTip
      {"A rajz legnagyobb beütésszáma", "The largest count of the plot",
       "A maior contagem do gráfico", "Hesabu kubwa zaidi ya mchoro",
       "La mayor cuenta del gráfico", "Naibol'shij otschet grafika", "Akbar add fi alrasm"},
      // LowerDown
      {"Alsó határ 10 csatornával lejjebb, újraillesztés", "Lower limit 10 channels down, fit again",
       "Limite inferior 10 canais abaixo, novo ajuste",
       "Kikomo cha chini chaneli 10 chini, linganisha upya",
       "Límite inferior 10 canales abajo, nuevo ajuste",
       "Nizhnyaya granitsa na 10 kanalov nizhe, perepodgonka",
       "Alhadd alsufli 10 qanawat ila al'asfal, iadat almuwaama"},
      // LowerUp
      {"Alsó határ 10 csatornával feljebb, újraillesztés", "Lower limit 10 channels up, fit again",
       "Limite inferior 10 canais acima, novo ajuste",
       "Kikomo cha chini chaneli 10 juu, linganisha upya",
       "Límite inferior 10 canales arriba, nuevo ajuste",
       "Nizhnyaya granitsa na 10 kanalov vyshe, perepodgonka",
       "Alhadd alsufli 10 qanawat ila al'ala, iadat almuwaama"},
      // LowerUpNoWiden
      {"Alsó határ 10 csatornával feljebb, újraillesztés bővítés nélkül",
       "Lower limit 10 channels up, fit again without widening",
       "Limite inferior 10 canais acima, novo ajuste sem alargar",
       "Kikomo cha chini chaneli 10 juu, linganisha upya bila kupanua",
       "Límite inferior 10 canales arriba, nuevo ajuste sin ampliar",
       "Nizhnyaya granitsa na 10 kanalov vyshe, perepodgonka bez rasshireniya",
       "Alhadd alsufli 10 qanawat ila al'ala, iadat almuwaama bila tawsi"},
      // UpperDownNoWiden
      {"Felső határ 10 csatornával lejjebb, újraillesztés bővítés nélkül",
       "Upper limit 10 channels down, fit again without widening",
       "Limite superior 10 canais abaixo, novo ajuste sem alargar",
       "Kikomo cha juu chaneli 10 chini, linganisha upya bila kupanua",
       "Límite superior 10 canales abajo, nuevo ajuste sin ampliar",
       "Verkhnyaya granitsa na 10 kanalov nizhe, perepodgonka bez rasshireniya",
       "Alhadd alulwi 10 qanawat ila al'asfal, iadat almuwaama bila tawsi"},
      // UpperDown
      {"Felső határ 10 csatornával lejjebb, újraillesztés", "Upper limit 10 channels down, fit again",
       "Limite superior 10 canais abaixo, novo ajuste",
       "Kikomo cha juu chaneli 10 chini, linganisha upya",
       "Límite superior 10 canales abajo, nuevo ajuste",
       "Verkhnyaya granitsa na 10 kanalov nizhe, perepodgonka",
       "Alhadd alulwi 10 qanawat ila al'asfal, iadat almuwaama"},
      // UpperUp
      {"Felső határ 10 csatornával feljebb, újraillesztés", "Upper limit 10 channels up, fit again",
       "Limite superior 10 canais acima, novo ajuste",
       "Kikomo cha juu chaneli 10 juu, linganisha upya",
       "Límite superior 10 canales arriba, nuevo ajuste",
       "Verkhnyaya granitsa na 10 kanalov vyshe, perepodgonka",
       "Alhadd alulwi 10 qanawat ila al'ala, iadat almuwaama"},
      // AcceptFit
      {"Illesztés elfogadása, következő ablak", "Accept the fit, next window",
       "Aceitar o ajuste, próxima janela", "Kubali ulinganishaji, dirisha linalofuata",
       "Aceptar el ajuste, ventana siguiente", "Prinyat' podgonku, sleduyushchee okno",
       "Qabul almuwaama, alnafidha altaliya"},
      // AddToPeakList
      {"Csúcs hozzáírása a csúcslistához, majd elfogadás",
       "Add the peak to the peak list, then accept", "Adicionar o pico à lista de picos e aceitar",
       "Ongeza kilele kwenye orodha ya vilele, kisha kubali",
       "Añadir el pico a la lista de picos y aceptar", "Dobavit' pik v spisok pikov i prinyat'",
       "Idafat alqimma ila qaimat alqimam thumma alqabul"},
      // PeakEnergyTip
      {"A csúcs energiája (keV), tizedesponttal", "The peak's energy (keV), with a decimal point",
       "Energia do pico (keV), com ponto decimal", "Nishati ya kilele (keV), kwa nukta ya desimali",
       "Energía del pico (keV), con punto decimal", "Energiya pika (keV), s desyatichnoj tochkoj",
       "Taqat alqimma (keV), binuqta ashariya"},
      // PeakChannelTip
      {"A csúcs helye (csatorna), tizedesponttal",
       "The peak's position (channel), with a decimal point",
       "Posição do pico (canal), com ponto decimal",
       "Mahali pa kilele (chaneli), kwa nukta ya desimali",
       "Posición del pico (canal), con punto decimal",
       "Polozhenie pika (kanal), s desyatichnoj tochkoj", "Mawdi alqimma (qanat), binuqta ashariya"},
      // KnownLinesTip
      {"Ismert vonalak, tájékoztatásul", "Known lines, for reference",
       "Linhas conhecidas, para referência", "Mistari inayojulikana, kwa marejeo",
       "Líneas conocidas, como referencia", "Izvestnye linii, dlya spravki",
       "Khutut maarufa, lilistirshad"},
      // PeakTableTip
      {"Fejlécre kattintás: rendezés; dupla kattintás egy soron: a régió illesztése",
       "Click a header: sort; double-click a row: fit its region",
       "Clique no cabeçalho: ordenar; clique duplo numa linha: ajustar a região",
       "Bofya kichwa: panga; bofya safu mara mbili: linganisha eneo lake",
       "Clic en el encabezado: ordenar; doble clic en una fila: ajustar su región",
       "Shchelchok po zagolovku: sortirovka; dvojnoj shchelchok po stroke: podgonka oblasti",
       "Alnaqr ala alraas: tartib; naqr mazduj ala saff: muwaamat mintaqatih"},
      // PeakListFilesTip
      {"A munkamappa csúcslistái (*.cs); dupla kattintás: beolvasás",
       "Peak lists of the working folder (*.cs); double-click: read",
       "Listas de picos da pasta de trabalho (*.cs); clique duplo: ler",
       "Orodha za vilele za folda ya kazi (*.cs); bofya mara mbili: soma",
       "Listas de picos de la carpeta de trabajo (*.cs); doble clic: leer",
       "Spiski pikov rabochej papki (*.cs); dvojnoj shchelchok: chtenie",
       "Qawaim alqimam fi mujallad alamal (*.cs); naqr mazduj: qiraa"},
      // PeakListReadTip
      {"A kijelölt csúcslista beolvasása és rajzolása", "Read and draw the selected peak list",
       "Ler e desenhar a lista de picos selecionada",
       "Soma na uchore orodha ya vilele iliyochaguliwa",
       "Leer y dibujar la lista de picos seleccionada",
       "Prochitat' i narisovat' vybrannyj spisok pikov",
       "Qiraat warasm qaimat alqimam almukhtara"},
      // PeakListRedrawTip
      {"Újrarajzolás a mostani szélességgel", "Draw again with the present width",
       "Redesenhar com a largura atual", "Chora upya kwa upana wa sasa",
       "Redibujar con la anchura actual", "Pererisovat' s tekushchej shirinoj",
       "Iadat alrasm bilard alhali"},
      // PeakListCloseTip
      {"A csúcsok levétele a rajzról, az ablak bezárása",
       "Take the peaks off the plot, close the window",
       "Retirar os picos do gráfico, fechar a janela", "Ondoa vilele kwenye mchoro, funga dirisha",
       "Quitar los picos del gráfico, cerrar la ventana", "Ubrat' piki s grafika, zakryt' okno",
       "Izalat alqimam min alrasm, ighlaq alnafidha"},
      // PeakListFirstLineTip
      {"A csúcslista első sora", "The peak list's first line",
       "A primeira linha da lista de picos", "Mstari wa kwanza wa orodha ya vilele",
       "La primera línea de la lista de picos", "Pervaya stroka spiska pikov",
       "Alsatr al'awwal min qaimat alqimam"},
      // PeakListWidthTip
      {"A csúcsok közös szélessége (szigma, keV)", "The peaks' common width (sigma, keV)",
       "Largura comum dos picos (sigma, keV)", "Upana wa pamoja wa vilele (sigma, keV)",
       "Anchura común de los picos (sigma, keV)", "Obshchaya shirina pikov (sigma, keV)",
       "Alard almushtarak lilqimam (sigma, keV)"},
      // PeakListStepTip
      {"A csúszka egy lépése (keV)", "One step of the slider (keV)",
       "Um passo do controle deslizante (keV)", "Hatua moja ya kitelezi (keV)",
       "Un paso del deslizador (keV)", "Odin shag polzunka (keV)",
       "Khutwa wahida min almunzaliq (keV)"},
      // PeakListSliderTip
      {"Szélesség = érték * lépés", "Width = value * step", "Largura = valor * passo",
       "Upana = thamani * hatua", "Anchura = valor * paso", "Shirina = znachenie * shag",
       "Alard = alqima * alkhutwa"},
      // DriveTip
      {"Meghajtó", "Drive", "Unidade", "Kiendeshi", "Unidad", "Disk", "Alqurs"},
      // DesktopTip
      {"Asztal", "Desktop", "Área de trabalho", "Eneo-kazi", "Escritorio", "Rabochij stol",
       "Sath almaktab"},
      // OwnFolderTip
      {"Saját mappa", "My folder", "Minha pasta", "Folda yangu", "Mi carpeta", "Moya papka",
       "Mujalladi"},
      // StoreOwnFolderTip
      {"Ez a mappa legyen a saját mappa", "Make this folder my folder",
       "Tornar esta pasta a minha pasta", "Fanya folda hii iwe folda yangu",
       "Hacer de esta carpeta mi carpeta", "Sdelat' etu papku moej papkoj",
       "Jaal hadha almujallad mujalladi"},
      // OtherFormats
      {"más formátum", "other formats", "outros formatos", "miundo mingine", "otros formatos",
       "drugie formaty", "siyagh ukhra"},
      // LicenceNotGiven
      {"nincs még megadva, minden jog fenntartva", "not given yet, all rights reserved",
       "ainda não definida, todos os direitos reservados", "bado haijatolewa, haki zote zimehifadhiwa",
       "aún no indicada, todos los derechos reservados", "poka ne ukazana, vse prava zashchishcheny",
       "lam tuhaddad baad, jami alhuquq mahfuza"},
      // NoPublicSource
      {"nincs még nyilvános helye", "no public place yet", "ainda sem local público",
       "bado haina mahali pa umma", "aún sin lugar público", "poka net publichnogo mesta",
       "la yujad makan eam baad"},
  }};
  return t;
}

}  // namespace

const std::string& windowText(WindowText t, int lang) {
  const int l = (lang >= 1 && lang <= kLanguages) ? lang : 1;
  const int i = static_cast<int>(t);
  return rows()[static_cast<std::size_t>(i >= 0 && i < kWindowTexts ? i : 0)]
               [static_cast<std::size_t>(l - 1)];
}

}  // namespace spk
