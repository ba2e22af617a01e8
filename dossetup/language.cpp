/*
 * Holds the installer's texts as eight parallel arrays of C strings, one array for each language,
 * and picks the array that goes with a language number. A text is found by its position, so one
 * number must mean the same message in all eight arrays. The caller turns a language number into a
 * pointer to the first entry with table_of_language, and the shared pointer language_table holds
 * the table in use, English at first. The lookup doesn't move that pointer, so switching language
 * means assigning the result to it. The strings are literals that live as long as the program, so
 * no one frees them.
 */
#include "dossetup/language.h"

// The eight tables, one per language, in code page 437, the code page of the installer's
// fonts and keyboard tables. Letters the code page lacks (the Polish ones with marks, some
// accented capitals) are written without their marks. Entries 15 to 22 are the flag
// prompts, each in its own language, the same in every table.

const LanguageTable english_table = {
    /* 0 */ "Full Install (50Mb)",
    /* 1 */ "Standard Install (50Mb)",
    /* 2 */ "Minimum Install (50Mb)",
    /* 3 */ "Main Menu",
    /* 4 */
    "Failed to create setup directories. The directory path you entered may be invalid, or there could "
    "be insufficient disk space. check.",
    /* 5 */
    "This directory path already exists! Overwriting the directory may result in loss of data. Do you "
    "wish to overwrite?",
    /* 6 */ "Please enter the full install path:",
    /* 7 */ "Configure Automatically",
    /* 8 */ "Configure Manually",
    /* 9 */ "Device detected successfully.",
    /* 10 */ "Failed to detect device.",
    /* 11 */ "Files successfully installed. Make sure you have the correct sound and music setup.",
    /* 12 */ "No Sound",
    /* 13 */ "No Music",
    /* 14 */ "Left mouse click on flag to select language",
    /* 15 */ "Left mouse click on flag to select English",
    /* 16 */
    "Cliquez sur le drapeau pour choisir le fran\x87"
    "ais",
    /* 17 */ "Linke Maustaste auf die Flagge: Deutsch w\x84hlen",
    /* 18 */ "Clic sinistro sulla bandiera per scegliere l'italiano",
    /* 19 */ "Clic izquierdo en la bandera para elegir espa\xa4ol",
    /* 20 */ "V\x84nsterklicka p\x86 flaggan f\x94r att v\x84lja svenska",
    /* 21 */ "Kliknij flage, aby wybrac polski",
    /* 22 */ "Klik op de vlag om Nederlands te kiezen",
    /* 23 */ "Hit Escape to cancel installation.",
    /* 24 */ "Install",
    /* 25 */ "Select SFX Card",
    /* 26 */ "Select AWE-32 Card",
    /* 27 */ "Reselect Language",
    /* 28 */ "Quit Setup",
    /* 29 */ "OK",
    /* 30 */ "Cancel",
    /* 31 */ "Test",
    /* 32 */ "Currently Installing File:",
    /* 33 */ "Audio Setup",
    /* 34 */
    "Could not write VORLAK.CFG file. Please check you have some disk space available, then run "
    "ScanDisk, then install Vorlak again.",
    /* 35 */
    "Could not write DIG.INI file. Please check you have some disk space available, then run ScanDisk, "
    "then install Vorlak again.",
    /* 36 */
    "Could not write MDI.INI file. Please check you have some disk space available, then run ScanDisk, "
    "then install Vorlak again.",
    /* 37 */
    "Could not configure the digital soundcard you selected. Please check your sound card settings, then "
    "try again.",
    /* 38 */
    "Could not configure your AWE-32 soundcard. Please check your sound card settings, then try again.",
    /* 39 */ "Choose Digital Sound Card",
    /* 40 */ "Choose MIDI Music Card",
    /* 41 */ "Could not find correct files.",
    /* 42 */ "Copying aborted.",
    /* 43 */ "An error occurred while copying. Try running ScanDisk.",
    /* 44 */
    "Could not write files correctly. Check your pathname is correct, then try running Scandisk to check "
    "for disk errors.",
    /* 45 */
    "Could not open one of the Vorlak data files. Try cleaning your CD with a soft dry cloth, then begin "
    "installation again.",
    /* 46 */
    "Could not read the data files correctly from CD. Try cleaning your CD with a soft dry cloth, then "
    "begin installation again.",
    /* 47 */
    "There is insufficient disk space to install Vorlak in the current set up. Please free up some "
    "space, or try a smaller installation.",
    /* 48 */
    "Changes have been made to your Vorlak sound setup, but you have not installed the game yet. Quit "
    "anyway? (You will lose your sound settings if you select OK)",
    /* 49 */
    "You have not installed your sound and music cards. OK to quit anyway? (Click CANCEL to return to "
    "the main menu)",
    /* 50 */
    "You have not installed a sound FX card. You will not get sound effects in Vorlak. OK to quit "
    "anyway? (Click CANCEL to return to the main menu)",
    /* 51 */
    "You have not installed a MIDI music card. You will not get MIDI music in Vorlak. OK to quit anyway? "
    "(Click CANCEL to return to the main menu)",
    /* 52 */ "Could not find a mouse driver. Please check your mouse setup, then try installing again.",
    /* 53 */
    "WARNING! Your computer is running SmartDrive, which could cause problems with installation. Please "
    "refer to the SmartDrive section of the Vorlak reference card. Select OK to continue anyway, or QUIT "
    "to return to DOS.",
    /* 54 */ "QUIT",
    /* 55 */ "Select Different Sound Card",
};

// Some words are cut into two literals because a hex escape in C has no fixed length: it takes in
// each hex digit that follows. In "fran\x87" "ais" the letter a is a hex digit, so joined up the
// escape would read as \x87a, too big for a char, and the c with cedilla would be lost. Each
// escape is decoded before neighbouring literals are joined, so the cut ends it at \x87. The cut
// is needed before 0-9, a-f and A-F; "compl\x8ate" needs none, because t is no hex digit.
const LanguageTable french_table = {
    /* 0 */ "Installation compl\x8ate (50Mb)",
    /* 1 */ "Installation standard (50Mb)",
    /* 2 */ "Installation minimale (50Mb)",
    /* 3 */ "Menu principal",
    /* 4 */
    "Impossible de cr\x82"
    "er les r\x82pertoires d'installation. Le chemin indiqu\x82 est peut-\x88tre incorrect, ou l'espace "
    "disque est insuffisant. V\x82rifiez.",
    /* 5 */
    "Ce r\x82pertoire existe d\x82j\x85 ! L'\x82"
    "craser peut entra\x8cner une perte de donn\x82"
    "es. Voulez-vous l'\x82"
    "craser ?",
    /* 6 */ "Entrez le chemin complet d'installation :",
    /* 7 */ "Configuration automatique",
    /* 8 */ "Configuration manuelle",
    /* 9 */ "P\x82riph\x82rique d\x82tect\x82.",
    /* 10 */ "Aucun p\x82riph\x82rique d\x82tect\x82.",
    /* 11 */ "Fichiers install\x82s. V\x82rifiez que le son et la musique sont bien configur\x82s.",
    /* 12 */ "Pas de son",
    /* 13 */ "Pas de musique",
    /* 14 */ "Clic gauche sur un drapeau pour choisir la langue",
    /* 15 */ "Left mouse click on flag to select English",
    /* 16 */
    "Cliquez sur le drapeau pour choisir le fran\x87"
    "ais",
    /* 17 */ "Linke Maustaste auf die Flagge: Deutsch w\x84hlen",
    /* 18 */ "Clic sinistro sulla bandiera per scegliere l'italiano",
    /* 19 */ "Clic izquierdo en la bandera para elegir espa\xa4ol",
    /* 20 */ "V\x84nsterklicka p\x86 flaggan f\x94r att v\x84lja svenska",
    /* 21 */ "Kliknij flage, aby wybrac polski",
    /* 22 */ "Klik op de vlag om Nederlands te kiezen",
    /* 23 */ "Appuyez sur Echap pour annuler l'installation.",
    /* 24 */ "Installer",
    /* 25 */ "Choisir la carte son (effets)",
    /* 26 */ "Choisir la carte AWE-32",
    /* 27 */ "Changer de langue",
    /* 28 */ "Quitter l'installation",
    /* 29 */ "OK",
    /* 30 */ "Annuler",
    /* 31 */ "Test",
    /* 32 */ "Installation du fichier :",
    /* 33 */ "Configuration audio",
    /* 34 */
    "Impossible d'\x82"
    "crire le fichier VORLAK.CFG. V\x82rifiez qu'il reste de l'espace disque, lancez ScanDisk, puis "
    "r\x82installez Vorlak.",
    /* 35 */
    "Impossible d'\x82"
    "crire le fichier DIG.INI. V\x82rifiez qu'il reste de l'espace disque, lancez ScanDisk, puis "
    "r\x82installez Vorlak.",
    /* 36 */
    "Impossible d'\x82"
    "crire le fichier MDI.INI. V\x82rifiez qu'il reste de l'espace disque, lancez ScanDisk, puis "
    "r\x82installez Vorlak.",
    /* 37 */
    "Impossible de configurer la carte son num\x82rique choisie. V\x82rifiez les r\x82glages de votre "
    "carte son, puis r\x82"
    "essayez.",
    /* 38 */
    "Impossible de configurer votre carte son AWE-32. V\x82rifiez les r\x82glages de votre carte son, "
    "puis r\x82"
    "essayez.",
    /* 39 */ "Choisissez la carte son num\x82rique",
    /* 40 */ "Choisissez la carte musique MIDI",
    /* 41 */ "Fichiers requis introuvables.",
    /* 42 */ "Copie interrompue.",
    /* 43 */ "Erreur pendant la copie. Lancez ScanDisk.",
    /* 44 */
    "Impossible d'\x82"
    "crire les fichiers. V\x82rifiez le chemin indiqu\x82, puis lancez ScanDisk pour rechercher des "
    "erreurs sur le disque.",
    /* 45 */
    "Impossible d'ouvrir un des fichiers de donn\x82"
    "es de Vorlak. Nettoyez votre CD avec un chiffon doux et sec, puis recommencez l'installation.",
    /* 46 */
    "Impossible de lire correctement les fichiers de donn\x82"
    "es du CD. Nettoyez votre CD avec un chiffon doux et sec, puis recommencez l'installation.",
    /* 47 */
    "Espace disque insuffisant pour installer Vorlak avec ces r\x82glages. Lib\x82rez de l'espace ou "
    "choisissez une installation plus petite.",
    /* 48 */
    "La configuration du son de Vorlak a \x82t\x82 modifi\x82"
    "e, mais le jeu n'est pas encore install\x82. Quitter quand m\x88me ? (Vos r\x82glages du son seront "
    "perdus si vous choisissez OK)",
    /* 49 */
    "Vous n'avez pas install\x82 vos cartes son et musique. Quitter quand m\x88me ? (Cliquez sur ANNULER "
    "pour revenir au menu principal)",
    /* 50 */
    "Vous n'avez pas install\x82 de carte son pour les effets. Vorlak n'aura pas d'effets sonores. "
    "Quitter quand m\x88me ? (Cliquez sur ANNULER pour revenir au menu principal)",
    /* 51 */
    "Vous n'avez pas install\x82 de carte musique MIDI. Vorlak n'aura pas de musique MIDI. Quitter quand "
    "m\x88me ? (Cliquez sur ANNULER pour revenir au menu principal)",
    /* 52 */
    "Aucun pilote de souris trouv\x82. V\x82rifiez l'installation de votre souris, puis recommencez.",
    /* 53 */
    "ATTENTION ! Votre ordinateur utilise SmartDrive, ce qui peut g\x88ner l'installation. Consultez la "
    "section SmartDrive de la carte de r\x82"
    "f\x82rence de Vorlak. Choisissez OK pour continuer quand m\x88me, ou QUITTER pour revenir \x85 DOS.",
    /* 54 */ "QUITTER",
    /* 55 */ "Choisir une autre carte son",
};

// Capital letters end up in a hex escape just as small ones do, hence "ZUR\x9a" "CK" next to
// "Zur\x81" "ck": small and capital u with umlaut have codes of their own, \x81 and \x9a. Entries
// 49 to 51 name the button of entry 30 in capitals, and entry 53 names the one of entry 54 (ENDE),
// so a new label means editing those messages too. Mind the commas in split entries: without the
// one at the end, the compiler joins the entry to the next, and each later text moves down one
// number without an error.
const LanguageTable german_table = {
    /* 0 */ "Vollst\x84ndige Installation (50Mb)",
    /* 1 */ "Standardinstallation (50Mb)",
    /* 2 */ "Minimalinstallation (50Mb)",
    /* 3 */ "Hauptmen\x81",
    /* 4 */
    "Die Installationsverzeichnisse konnten nicht angelegt werden. Der eingegebene Pfad ist vielleicht "
    "ung\x81ltig, oder der Speicherplatz reicht nicht. Bitte pr\x81"
    "fen.",
    /* 5 */
    "Dieses Verzeichnis gibt es schon! \x9a"
    "berschreiben kann zu Datenverlust f\x81hren. Wollen Sie es \x81"
    "berschreiben?",
    /* 6 */ "Bitte den vollst\x84ndigen Installationspfad eingeben:",
    /* 7 */ "Automatisch einrichten",
    /* 8 */ "Von Hand einrichten",
    /* 9 */ "Ger\x84t erkannt.",
    /* 10 */ "Ger\x84t nicht erkannt.",
    /* 11 */
    "Die Dateien sind installiert. Pr\x81"
    "fen Sie, ob Sound und Musik richtig eingerichtet sind.",
    /* 12 */ "Kein Sound",
    /* 13 */ "Keine Musik",
    /* 14 */ "Linke Maustaste auf eine Flagge: Sprache w\x84hlen",
    /* 15 */ "Left mouse click on flag to select English",
    /* 16 */
    "Cliquez sur le drapeau pour choisir le fran\x87"
    "ais",
    /* 17 */ "Linke Maustaste auf die Flagge: Deutsch w\x84hlen",
    /* 18 */ "Clic sinistro sulla bandiera per scegliere l'italiano",
    /* 19 */ "Clic izquierdo en la bandera para elegir espa\xa4ol",
    /* 20 */ "V\x84nsterklicka p\x86 flaggan f\x94r att v\x84lja svenska",
    /* 21 */ "Kliknij flage, aby wybrac polski",
    /* 22 */ "Klik op de vlag om Nederlands te kiezen",
    /* 23 */ "Escape bricht die Installation ab.",
    /* 24 */ "Installieren",
    /* 25 */ "Soundkarte w\x84hlen",
    /* 26 */ "AWE-32-Karte w\x84hlen",
    /* 27 */ "Andere Sprache",
    /* 28 */ "Setup beenden",
    /* 29 */ "OK",
    /* 30 */
    "Zur\x81"
    "ck",
    /* 31 */ "Test",
    /* 32 */ "Installiere Datei:",
    /* 33 */ "Audio einrichten",
    /* 34 */
    "VORLAK.CFG konnte nicht geschrieben werden. Pr\x81"
    "fen Sie, ob noch Speicherplatz frei ist, starten Sie ScanDisk und installieren Sie Vorlak dann neu.",
    /* 35 */
    "DIG.INI konnte nicht geschrieben werden. Pr\x81"
    "fen Sie, ob noch Speicherplatz frei ist, starten Sie ScanDisk und installieren Sie Vorlak dann neu.",
    /* 36 */
    "MDI.INI konnte nicht geschrieben werden. Pr\x81"
    "fen Sie, ob noch Speicherplatz frei ist, starten Sie ScanDisk und installieren Sie Vorlak dann neu.",
    /* 37 */
    "Die gew\x84hlte digitale Soundkarte konnte nicht eingerichtet werden. Pr\x81"
    "fen Sie die Einstellungen Ihrer Soundkarte und versuchen Sie es noch einmal.",
    /* 38 */
    "Ihre AWE-32-Soundkarte konnte nicht eingerichtet werden. Pr\x81"
    "fen Sie die Einstellungen Ihrer Soundkarte und versuchen Sie es noch einmal.",
    /* 39 */ "Digitale Soundkarte w\x84hlen",
    /* 40 */ "MIDI-Musikkarte w\x84hlen",
    /* 41 */ "Die n\x94tigen Dateien wurden nicht gefunden.",
    /* 42 */ "Kopieren abgebrochen.",
    /* 43 */ "Beim Kopieren ist ein Fehler aufgetreten. Starten Sie ScanDisk.",
    /* 44 */
    "Die Dateien konnten nicht richtig geschrieben werden. Pr\x81"
    "fen Sie den Pfad und starten Sie dann ScanDisk, um den Datentr\x84ger auf Fehler zu pr\x81"
    "fen.",
    /* 45 */
    "Eine der Datendateien von Vorlak konnte nicht ge\x94"
    "ffnet werden. Reinigen Sie Ihre CD mit einem weichen, trockenen Tuch und beginnen Sie die "
    "Installation neu.",
    /* 46 */
    "Die Datendateien konnten nicht richtig von der CD gelesen werden. Reinigen Sie Ihre CD mit einem "
    "weichen, trockenen Tuch und beginnen Sie die Installation neu.",
    /* 47 */
    "Der Speicherplatz reicht nicht, um Vorlak so zu installieren. Schaffen Sie Platz oder w\x84hlen Sie "
    "eine kleinere Installation.",
    /* 48 */
    "Die Soundeinstellungen von Vorlak wurden ge\x84ndert, aber das Spiel ist noch nicht installiert. "
    "Trotzdem beenden? (Wenn Sie OK w\x84hlen, gehen Ihre Soundeinstellungen verloren)",
    /* 49 */
    "Sie haben Ihre Sound- und Musikkarten nicht eingerichtet. Trotzdem beenden? (ZUR\x9a"
    "CK f\x81hrt zum Hauptmen\x81)",
    /* 50 */
    "Sie haben keine Soundkarte f\x81r Effekte eingerichtet. Vorlak wird keine Soundeffekte haben. "
    "Trotzdem beenden? (ZUR\x9a"
    "CK f\x81hrt zum Hauptmen\x81)",
    /* 51 */
    "Sie haben keine MIDI-Musikkarte eingerichtet. Vorlak wird keine MIDI-Musik haben. Trotzdem beenden? "
    "(ZUR\x9a"
    "CK f\x81hrt zum Hauptmen\x81)",
    /* 52 */
    "Kein Maustreiber gefunden. Pr\x81"
    "fen Sie Ihre Maus und versuchen Sie die Installation noch einmal.",
    /* 53 */
    "ACHTUNG! Auf Ihrem Rechner l\x84uft SmartDrive, das bei der Installation Probleme machen kann. "
    "Lesen Sie dazu den Abschnitt SmartDrive der Vorlak-Referenzkarte. W\x84hlen Sie OK, um trotzdem "
    "weiterzumachen, oder ENDE, um zu DOS zur\x81"
    "ckzukehren.",
    /* 54 */ "ENDE",
    /* 55 */ "Andere Soundkarte w\x84hlen",
};

// The number in front of each entry is a comment that the compiler ignores; what counts is the
// order of the strings. A text put in at position 10, for example, would push the old entry 10 to
// 11 and so on to the end, in this table only, while the other languages stayed as they were. New
// messages therefore belong at the end, in all eight tables at once. The button names quoted in
// capitals follow this table's own labels: ANNULLA is entry 30 (Annulla) and ESCI is entry 54.
const LanguageTable italian_table = {
    /* 0 */ "Installazione completa (50Mb)",
    /* 1 */ "Installazione standard (50Mb)",
    /* 2 */ "Installazione minima (50Mb)",
    /* 3 */ "Menu principale",
    /* 4 */
    "Impossibile creare le cartelle di installazione. Il percorso inserito potrebbe non essere valido, o "
    "lo spazio su disco potrebbe non bastare. Controllare.",
    /* 5 */ "Questa cartella esiste gi\x85! Sovrascriverla pu\x95 far perdere dei dati. Vuoi sovrascriverla?",
    /* 6 */ "Inserisci il percorso completo di installazione:",
    /* 7 */ "Configura automaticamente",
    /* 8 */ "Configura manualmente",
    /* 9 */ "Dispositivo rilevato.",
    /* 10 */ "Dispositivo non rilevato.",
    /* 11 */ "File installati. Controlla che suono e musica siano configurati correttamente.",
    /* 12 */ "Nessun suono",
    /* 13 */ "Nessuna musica",
    /* 14 */ "Clic sinistro su una bandiera per scegliere la lingua",
    /* 15 */ "Left mouse click on flag to select English",
    /* 16 */
    "Cliquez sur le drapeau pour choisir le fran\x87"
    "ais",
    /* 17 */ "Linke Maustaste auf die Flagge: Deutsch w\x84hlen",
    /* 18 */ "Clic sinistro sulla bandiera per scegliere l'italiano",
    /* 19 */ "Clic izquierdo en la bandera para elegir espa\xa4ol",
    /* 20 */ "V\x84nsterklicka p\x86 flaggan f\x94r att v\x84lja svenska",
    /* 21 */ "Kliknij flage, aby wybrac polski",
    /* 22 */ "Klik op de vlag om Nederlands te kiezen",
    /* 23 */ "Premi Esc per annullare l'installazione.",
    /* 24 */ "Installa",
    /* 25 */ "Scegli scheda effetti",
    /* 26 */ "Scegli scheda AWE-32",
    /* 27 */ "Cambia lingua",
    /* 28 */ "Esci dal Setup",
    /* 29 */ "OK",
    /* 30 */ "Annulla",
    /* 31 */ "Prova",
    /* 32 */ "Installazione del file:",
    /* 33 */ "Impostazioni audio",
    /* 34 */
    "Impossibile scrivere il file VORLAK.CFG. Controlla di avere spazio libero su disco, esegui "
    "ScanDisk, poi installa di nuovo Vorlak.",
    /* 35 */
    "Impossibile scrivere il file DIG.INI. Controlla di avere spazio libero su disco, esegui ScanDisk, "
    "poi installa di nuovo Vorlak.",
    /* 36 */
    "Impossibile scrivere il file MDI.INI. Controlla di avere spazio libero su disco, esegui ScanDisk, "
    "poi installa di nuovo Vorlak.",
    /* 37 */
    "Impossibile configurare la scheda audio digitale scelta. Controlla le impostazioni della scheda "
    "audio, poi riprova.",
    /* 38 */
    "Impossibile configurare la tua scheda audio AWE-32. Controlla le impostazioni della scheda audio, "
    "poi riprova.",
    /* 39 */ "Scegli la scheda audio digitale",
    /* 40 */ "Scegli la scheda musicale MIDI",
    /* 41 */ "Impossibile trovare i file richiesti.",
    /* 42 */ "Copia interrotta.",
    /* 43 */ "Errore durante la copia. Prova a eseguire ScanDisk.",
    /* 44 */
    "Impossibile scrivere correttamente i file. Controlla che il percorso sia corretto, poi esegui "
    "ScanDisk per cercare errori sul disco.",
    /* 45 */
    "Impossibile aprire uno dei file di dati di Vorlak. Pulisci il CD con un panno morbido e asciutto, "
    "poi ricomincia l'installazione.",
    /* 46 */
    "Impossibile leggere correttamente i file di dati dal CD. Pulisci il CD con un panno morbido e "
    "asciutto, poi ricomincia l'installazione.",
    /* 47 */
    "Spazio su disco insufficiente per installare Vorlak con queste impostazioni. Libera dello spazio o "
    "scegli un'installazione pi\x97 piccola.",
    /* 48 */
    "Le impostazioni audio di Vorlak sono cambiate, ma il gioco non \x8a ancora installato. Uscire "
    "comunque? (Se scegli OK perderai le impostazioni audio)",
    /* 49 */
    "Non hai installato le schede audio e musicale. OK per uscire comunque? (Fai clic su ANNULLA per "
    "tornare al menu principale)",
    /* 50 */
    "Non hai installato una scheda per gli effetti sonori. Vorlak non avr\x85 effetti sonori. OK per "
    "uscire comunque? (Fai clic su ANNULLA per tornare al menu principale)",
    /* 51 */
    "Non hai installato una scheda musicale MIDI. Vorlak non avr\x85 musica MIDI. OK per uscire "
    "comunque? (Fai clic su ANNULLA per tornare al menu principale)",
    /* 52 */ "Driver del mouse non trovato. Controlla il mouse, poi ripeti l'installazione.",
    /* 53 */
    "ATTENZIONE! Sul computer \x8a attivo SmartDrive, che pu\x95 causare problemi durante "
    "l'installazione. Leggi la sezione SmartDrive della scheda di riferimento di Vorlak. Scegli OK per "
    "continuare comunque, o ESCI per tornare a DOS.",
    /* 54 */ "ESCI",
    /* 55 */ "Scegli un'altra scheda audio",
};

// The opening marks of Spanish are single bytes in code page 437: \xad is the inverted exclamation
// mark and \xa8 the inverted question mark. Whether a cut follows them depends on the next letter:
// "\xad" "Este" and "\xa8" "Desea" are cut because E and D are hex digits, while "\xa8Salir" and
// "\xa8OK" stay whole. "peque\xa4" "a." is cut for its last letter alone. ATENCION in entry 53 has
// no accent because the code page has no capital O with an acute. ANULAR and SALIR in the messages
// stand for entries 30 and 54.
const LanguageTable spanish_table = {
    /* 0 */ "Instalaci\xa2n completa (50Mb)",
    /* 1 */ "Instalaci\xa2n est\xa0ndar (50Mb)",
    /* 2 */ "Instalaci\xa2n m\xa1nima (50Mb)",
    /* 3 */ "Men\xa3 principal",
    /* 4 */
    "No se pudieron crear los directorios de instalaci\xa2n. La ruta introducida puede no ser v\xa0lida, "
    "o puede faltar espacio en disco. Compru\x82"
    "belo.",
    /* 5 */
    "\xad"
    "Este directorio ya existe! Sobrescribirlo puede causar p\x82rdida de datos. \xa8"
    "Desea sobrescribirlo?",
    /* 6 */ "Introduzca la ruta completa de instalaci\xa2n:",
    /* 7 */ "Configurar autom\xa0ticamente",
    /* 8 */ "Configurar manualmente",
    /* 9 */ "Dispositivo detectado.",
    /* 10 */ "No se detect\xa2 el dispositivo.",
    /* 11 */ "Archivos instalados. Compruebe que el sonido y la m\xa3sica est\xa0n bien configurados.",
    /* 12 */ "Sin sonido",
    /* 13 */ "Sin m\xa3sica",
    /* 14 */ "Clic izquierdo en una bandera para elegir idioma",
    /* 15 */ "Left mouse click on flag to select English",
    /* 16 */
    "Cliquez sur le drapeau pour choisir le fran\x87"
    "ais",
    /* 17 */ "Linke Maustaste auf die Flagge: Deutsch w\x84hlen",
    /* 18 */ "Clic sinistro sulla bandiera per scegliere l'italiano",
    /* 19 */ "Clic izquierdo en la bandera para elegir espa\xa4ol",
    /* 20 */ "V\x84nsterklicka p\x86 flaggan f\x94r att v\x84lja svenska",
    /* 21 */ "Kliknij flage, aby wybrac polski",
    /* 22 */ "Klik op de vlag om Nederlands te kiezen",
    /* 23 */ "Pulse Escape para cancelar la instalaci\xa2n.",
    /* 24 */ "Instalar",
    /* 25 */ "Elegir tarjeta de efectos",
    /* 26 */ "Elegir tarjeta AWE-32",
    /* 27 */ "Cambiar idioma",
    /* 28 */ "Salir del programa",
    /* 29 */ "OK",
    /* 30 */ "Anular",
    /* 31 */ "Probar",
    /* 32 */ "Instalando el archivo:",
    /* 33 */ "Configurar sonido",
    /* 34 */
    "No se pudo escribir el archivo VORLAK.CFG. Compruebe que queda espacio en disco, ejecute ScanDisk y "
    "vuelva a instalar Vorlak.",
    /* 35 */
    "No se pudo escribir el archivo DIG.INI. Compruebe que queda espacio en disco, ejecute ScanDisk y "
    "vuelva a instalar Vorlak.",
    /* 36 */
    "No se pudo escribir el archivo MDI.INI. Compruebe que queda espacio en disco, ejecute ScanDisk y "
    "vuelva a instalar Vorlak.",
    /* 37 */
    "No se pudo configurar la tarjeta de sonido digital elegida. Compruebe los ajustes de su tarjeta de "
    "sonido y vuelva a intentarlo.",
    /* 38 */
    "No se pudo configurar su tarjeta de sonido AWE-32. Compruebe los ajustes de su tarjeta de sonido y "
    "vuelva a intentarlo.",
    /* 39 */ "Elija la tarjeta de sonido digital",
    /* 40 */ "Elija la tarjeta de m\xa3sica MIDI",
    /* 41 */ "No se encontraron los archivos necesarios.",
    /* 42 */ "Copia interrumpida.",
    /* 43 */ "Error durante la copia. Ejecute ScanDisk.",
    /* 44 */
    "No se pudieron escribir bien los archivos. Compruebe que la ruta es correcta y ejecute ScanDisk "
    "para buscar errores en el disco.",
    /* 45 */
    "No se pudo abrir uno de los archivos de datos de Vorlak. Limpie su CD con un pa\xa4o suave y seco y "
    "empiece de nuevo la instalaci\xa2n.",
    /* 46 */
    "No se pudieron leer bien los archivos de datos del CD. Limpie su CD con un pa\xa4o suave y seco y "
    "empiece de nuevo la instalaci\xa2n.",
    /* 47 */
    "No hay espacio en disco suficiente para instalar Vorlak con esta configuraci\xa2n. Libere espacio o "
    "elija una instalaci\xa2n m\xa0s peque\xa4"
    "a.",
    /* 48 */
    "Ha cambiado la configuraci\xa2n de sonido de Vorlak, pero a\xa3n no ha instalado el juego. "
    "\xa8Salir de todos modos? (Si elige OK perder\xa0 la configuraci\xa2n de sonido)",
    /* 49 */
    "No ha instalado sus tarjetas de sonido y m\xa3sica. \xa8OK para salir de todos modos? (Pulse ANULAR "
    "para volver al men\xa3 principal)",
    /* 50 */
    "No ha instalado una tarjeta de efectos de sonido. Vorlak no tendr\xa0 efectos de sonido. \xa8OK "
    "para salir de todos modos? (Pulse ANULAR para volver al men\xa3 principal)",
    /* 51 */
    "No ha instalado una tarjeta de m\xa3sica MIDI. Vorlak no tendr\xa0 m\xa3sica MIDI. \xa8OK para "
    "salir de todos modos? (Pulse ANULAR para volver al men\xa3 principal)",
    /* 52 */
    "No se encontr\xa2 un controlador de rat\xa2n. Compruebe su rat\xa2n e intente instalar de nuevo.",
    /* 53 */
    "\xad"
    "ATENCION! Su ordenador est\xa0 usando SmartDrive, que puede causar problemas en la instalaci\xa2n. "
    "Consulte la secci\xa2n SmartDrive de la tarjeta de referencia de Vorlak. Elija OK para continuar de "
    "todos modos, o SALIR para volver a DOS.",
    /* 54 */ "SALIR",
    /* 55 */ "Elegir otra tarjeta de sonido",
};

// Three codes carry the Swedish letters: \x86 is a with a ring, \x84 a with dots and \x94 o with
// dots, the last two being the same bytes as in German. The cuts in "tillr\x84" "ckligt" (entries
// 4 and 47) and "n\x94" "dv\x84ndiga" (entry 41) keep the c and the d out of the escape. The size
// in entries 0 to 2 is plain text, not worked out from the files, so a change of size means
// editing three strings in each of the eight tables. AVBRYT and AVSLUTA repeat entries 30 and 54.
const LanguageTable swedish_table = {
    /* 0 */ "Fullst\x84ndig installation (50Mb)",
    /* 1 */ "Standardinstallation (50Mb)",
    /* 2 */ "Minimal installation (50Mb)",
    /* 3 */ "Huvudmeny",
    /* 4 */
    "Installationsmapparna kunde inte skapas. S\x94kv\x84gen du angav kan vara ogiltig, eller s\x86 "
    "finns det inte tillr\x84"
    "ckligt med diskutrymme. Kontrollera.",
    /* 5 */
    "Den h\x84r mappen finns redan! Att skriva \x94ver mappen kan leda till att data g\x86r "
    "f\x94rlorade. Vill du skriva \x94ver den?",
    /* 6 */ "Ange den fullst\x84ndiga installationss\x94kv\x84gen:",
    /* 7 */ "Konfigurera automatiskt",
    /* 8 */ "Konfigurera manuellt",
    /* 9 */ "Enheten hittades.",
    /* 10 */ "Enheten hittades inte.",
    /* 11 */ "Filerna har installerats. Kontrollera att ljud och musik \x84r r\x84tt inst\x84llda.",
    /* 12 */ "Inget ljud",
    /* 13 */ "Ingen musik",
    /* 14 */ "V\x84nsterklicka p\x86 en flagga f\x94r att v\x84lja spr\x86k",
    /* 15 */ "Left mouse click on flag to select English",
    /* 16 */
    "Cliquez sur le drapeau pour choisir le fran\x87"
    "ais",
    /* 17 */ "Linke Maustaste auf die Flagge: Deutsch w\x84hlen",
    /* 18 */ "Clic sinistro sulla bandiera per scegliere l'italiano",
    /* 19 */ "Clic izquierdo en la bandera para elegir espa\xa4ol",
    /* 20 */ "V\x84nsterklicka p\x86 flaggan f\x94r att v\x84lja svenska",
    /* 21 */ "Kliknij flage, aby wybrac polski",
    /* 22 */ "Klik op de vlag om Nederlands te kiezen",
    /* 23 */ "Tryck p\x86 Escape f\x94r att avbryta installationen.",
    /* 24 */ "Installera",
    /* 25 */ "V\x84lj ljudkort f\x94r effekter",
    /* 26 */ "V\x84lj AWE-32-kort",
    /* 27 */ "V\x84lj spr\x86k igen",
    /* 28 */ "Avsluta installationen",
    /* 29 */ "OK",
    /* 30 */ "Avbryt",
    /* 31 */ "Testa",
    /* 32 */ "Installerar filen:",
    /* 33 */ "Ljudinst\x84llningar",
    /* 34 */
    "Filen VORLAK.CFG kunde inte skrivas. Kontrollera att det finns diskutrymme kvar, k\x94r ScanDisk "
    "och installera sedan Vorlak igen.",
    /* 35 */
    "Filen DIG.INI kunde inte skrivas. Kontrollera att det finns diskutrymme kvar, k\x94r ScanDisk och "
    "installera sedan Vorlak igen.",
    /* 36 */
    "Filen MDI.INI kunde inte skrivas. Kontrollera att det finns diskutrymme kvar, k\x94r ScanDisk och "
    "installera sedan Vorlak igen.",
    /* 37 */
    "Det valda digitala ljudkortet kunde inte konfigureras. Kontrollera ljudkortets inst\x84llningar och "
    "f\x94rs\x94k sedan igen.",
    /* 38 */
    "Ditt AWE-32-ljudkort kunde inte konfigureras. Kontrollera ljudkortets inst\x84llningar och "
    "f\x94rs\x94k sedan igen.",
    /* 39 */ "V\x84lj digitalt ljudkort",
    /* 40 */ "V\x84lj MIDI-musikkort",
    /* 41 */
    "De n\x94"
    "dv\x84ndiga filerna hittades inte.",
    /* 42 */ "Kopieringen avbr\x94ts.",
    /* 43 */ "Ett fel uppstod vid kopieringen. F\x94rs\x94k k\x94ra ScanDisk.",
    /* 44 */
    "Filerna kunde inte skrivas korrekt. Kontrollera att s\x94kv\x84gen \x84r r\x84tt och k\x94r sedan "
    "ScanDisk f\x94r att leta efter diskfel.",
    /* 45 */
    "En av Vorlaks datafiler kunde inte \x94ppnas. Reng\x94r din CD med en mjuk, torr trasa och b\x94rja "
    "sedan om installationen.",
    /* 46 */
    "Datafilerna kunde inte l\x84sas korrekt fr\x86n CD:n. Reng\x94r din CD med en mjuk, torr trasa och "
    "b\x94rja sedan om installationen.",
    /* 47 */
    "Det finns inte tillr\x84"
    "ckligt med diskutrymme f\x94r att installera Vorlak med dessa inst\x84llningar. Frig\x94r utrymme "
    "eller v\x84lj en mindre installation.",
    /* 48 */
    "Vorlaks ljudinst\x84llningar har \x84ndrats, men du har inte installerat spelet \x84n. Avsluta "
    "\x84nd\x86? (Du f\x94rlorar dina ljudinst\x84llningar om du v\x84ljer OK)",
    /* 49 */
    "Du har inte installerat dina ljud- och musikkort. OK att avsluta \x84nd\x86? (Klicka p\x86 AVBRYT "
    "f\x94r att g\x86 tillbaka till huvudmenyn)",
    /* 50 */
    "Du har inte installerat n\x86got ljudkort f\x94r effekter. Du f\x86r inga ljudeffekter i Vorlak. OK "
    "att avsluta \x84nd\x86? (Klicka p\x86 AVBRYT f\x94r att g\x86 tillbaka till huvudmenyn)",
    /* 51 */
    "Du har inte installerat n\x86got MIDI-musikkort. Du f\x86r ingen MIDI-musik i Vorlak. OK att "
    "avsluta \x84nd\x86? (Klicka p\x86 AVBRYT f\x94r att g\x86 tillbaka till huvudmenyn)",
    /* 52 */
    "Ingen musdrivrutin hittades. Kontrollera musens inst\x84llningar och f\x94rs\x94k sedan installera "
    "igen.",
    /* 53 */
    "VARNING! Datorn k\x94r SmartDrive, vilket kan orsaka problem vid installationen. L\x84s avsnittet "
    "om SmartDrive p\x86 Vorlaks referenskort. V\x84lj OK f\x94r att forts\x84tta \x84nd\x86, eller "
    "AVSLUTA f\x94r att g\x86 tillbaka till DOS.",
    /* 54 */ "AVSLUTA",
    /* 55 */ "V\x84lj ett annat ljudkort",
};

// The o with an acute is the one marked Polish letter kept here, as \xa2, the byte that Spanish
// uses too; the others become plain letters, as in "sciezke" or "wybrac". Typing the missing
// letters straight into a source saved as UTF-8 would not bring them back: each would become two
// bytes, and a code page 437 font draws each byte as a character of its own. "spr\xa2" "buj" and
// "wr\xa2" "cic" are cut because b and c are hex digits; "gl\xa2wne" is not. ANULUJ and WYJDZ
// repeat entries 30 and 54.
const LanguageTable polish_table = {
    /* 0 */ "Instalacja pelna (50Mb)",
    /* 1 */ "Instalacja standardowa (50Mb)",
    /* 2 */ "Instalacja minimalna (50Mb)",
    /* 3 */ "Menu gl\xa2wne",
    /* 4 */
    "Nie mozna utworzyc katalog\xa2w instalacji. Podana sciezka moze byc bledna albo na dysku moze "
    "brakowac miejsca. Sprawdz.",
    /* 5 */ "Ten katalog juz istnieje! Nadpisanie katalogu moze spowodowac utrate danych. Czy nadpisac?",
    /* 6 */ "Podaj pelna sciezke instalacji:",
    /* 7 */ "Konfiguruj automatycznie",
    /* 8 */ "Konfiguruj recznie",
    /* 9 */ "Urzadzenie wykryte.",
    /* 10 */ "Nie wykryto urzadzenia.",
    /* 11 */ "Pliki zainstalowane. Sprawdz, czy dzwiek i muzyka sa dobrze ustawione.",
    /* 12 */ "Bez dzwieku",
    /* 13 */ "Bez muzyki",
    /* 14 */ "Kliknij flage, aby wybrac jezyk",
    /* 15 */ "Left mouse click on flag to select English",
    /* 16 */
    "Cliquez sur le drapeau pour choisir le fran\x87"
    "ais",
    /* 17 */ "Linke Maustaste auf die Flagge: Deutsch w\x84hlen",
    /* 18 */ "Clic sinistro sulla bandiera per scegliere l'italiano",
    /* 19 */ "Clic izquierdo en la bandera para elegir espa\xa4ol",
    /* 20 */ "V\x84nsterklicka p\x86 flaggan f\x94r att v\x84lja svenska",
    /* 21 */ "Kliknij flage, aby wybrac polski",
    /* 22 */ "Klik op de vlag om Nederlands te kiezen",
    /* 23 */ "Nacisnij Escape, aby przerwac instalacje.",
    /* 24 */ "Instaluj",
    /* 25 */ "Wybierz karte efekt\xa2w",
    /* 26 */ "Wybierz karte AWE-32",
    /* 27 */ "Wybierz jezyk ponownie",
    /* 28 */ "Zakoncz instalacje",
    /* 29 */ "OK",
    /* 30 */ "Anuluj",
    /* 31 */ "Test",
    /* 32 */ "Instalowany plik:",
    /* 33 */ "Ustawienia dzwieku",
    /* 34 */
    "Nie mozna zapisac pliku VORLAK.CFG. Sprawdz, czy jest wolne miejsce na dysku, uruchom ScanDisk, a "
    "potem zainstaluj Vorlak ponownie.",
    /* 35 */
    "Nie mozna zapisac pliku DIG.INI. Sprawdz, czy jest wolne miejsce na dysku, uruchom ScanDisk, a "
    "potem zainstaluj Vorlak ponownie.",
    /* 36 */
    "Nie mozna zapisac pliku MDI.INI. Sprawdz, czy jest wolne miejsce na dysku, uruchom ScanDisk, a "
    "potem zainstaluj Vorlak ponownie.",
    /* 37 */
    "Nie mozna skonfigurowac wybranej cyfrowej karty dzwiekowej. Sprawdz ustawienia karty dzwiekowej i "
    "spr\xa2"
    "buj ponownie.",
    /* 38 */
    "Nie mozna skonfigurowac karty dzwiekowej AWE-32. Sprawdz ustawienia karty dzwiekowej i spr\xa2"
    "buj ponownie.",
    /* 39 */ "Wybierz cyfrowa karte dzwiekowa",
    /* 40 */ "Wybierz karte muzyczna MIDI",
    /* 41 */ "Nie znaleziono potrzebnych plik\xa2w.",
    /* 42 */ "Kopiowanie przerwane.",
    /* 43 */ "Blad podczas kopiowania. Uruchom ScanDisk.",
    /* 44 */
    "Nie mozna poprawnie zapisac plik\xa2w. Sprawdz, czy sciezka jest poprawna, a potem uruchom "
    "ScanDisk, aby znalezc bledy dysku.",
    /* 45 */
    "Nie mozna otworzyc jednego z plik\xa2w danych Vorlak. Wyczysc plyte CD miekka, sucha sciereczka i "
    "rozpocznij instalacje od nowa.",
    /* 46 */
    "Nie mozna poprawnie odczytac plik\xa2w danych z plyty CD. Wyczysc plyte CD miekka, sucha sciereczka "
    "i rozpocznij instalacje od nowa.",
    /* 47 */
    "Za malo miejsca na dysku, aby zainstalowac Vorlak w tym ustawieniu. Zwolnij troche miejsca albo "
    "wybierz mniejsza instalacje.",
    /* 48 */
    "Ustawienia dzwieku Vorlak zostaly zmienione, ale gra nie jest jeszcze zainstalowana. Zakonczyc mimo "
    "to? (Wybierajac OK stracisz ustawienia dzwieku)",
    /* 49 */
    "Nie zainstalowano kart dzwieku i muzyki. OK, aby mimo to zakonczyc? (Kliknij ANULUJ, aby wr\xa2"
    "cic do menu gl\xa2wnego)",
    /* 50 */
    "Nie zainstalowano karty efekt\xa2w dzwiekowych. W grze Vorlak nie bedzie efekt\xa2w dzwiekowych. "
    "OK, aby mimo to zakonczyc? (Kliknij ANULUJ, aby wr\xa2"
    "cic do menu gl\xa2wnego)",
    /* 51 */
    "Nie zainstalowano karty muzycznej MIDI. W grze Vorlak nie bedzie muzyki MIDI. OK, aby mimo to "
    "zakonczyc? (Kliknij ANULUJ, aby wr\xa2"
    "cic do menu gl\xa2wnego)",
    /* 52 */
    "Nie znaleziono sterownika myszy. Sprawdz ustawienia myszy i spr\xa2"
    "buj zainstalowac ponownie.",
    /* 53 */
    "UWAGA! Na komputerze dziala SmartDrive, co moze powodowac problemy z instalacja. Przeczytaj czesc o "
    "SmartDrive na karcie informacyjnej Vorlak. Wybierz OK, aby mimo to kontynuowac, albo WYJDZ, aby "
    "wr\xa2"
    "cic do DOS.",
    /* 54 */ "WYJDZ",
    /* 55 */ "Wybierz inna karte dzwiekowa",
};

// Dutch needs two marked letters in its own texts, \x8b (i with dots) and \x89 (e with dots), and
// the letters after them, n and r, are no hex digits, so entry 16 is the one text here that has to
// be cut. TERUG and STOPPEN in the messages repeat entries 30 and 54. A ninth language would need
// a table like this one, a pointer to it at the end of language_tables and a larger kLanguages. A
// flag prompt for it placed after entry 22 would move entries 23 to 55 up by one in all tables.
const LanguageTable dutch_table = {
    /* 0 */ "Volledige installatie (50Mb)",
    /* 1 */ "Standaardinstallatie (50Mb)",
    /* 2 */ "Minimale installatie (50Mb)",
    /* 3 */ "Hoofdmenu",
    /* 4 */
    "De installatiemappen konden niet worden gemaakt. Het ingevoerde pad is misschien ongeldig, of er is "
    "te weinig schijfruimte. Controleer dit.",
    /* 5 */
    "Deze map bestaat al! Overschrijven van de map kan gegevens doen verloren gaan. Wilt u de map "
    "overschrijven?",
    /* 6 */ "Voer het volledige installatiepad in:",
    /* 7 */ "Automatisch instellen",
    /* 8 */ "Handmatig instellen",
    /* 9 */ "Apparaat gevonden.",
    /* 10 */ "Apparaat niet gevonden.",
    /* 11 */ "Bestanden ge\x8bnstalleerd. Controleer of geluid en muziek goed zijn ingesteld.",
    /* 12 */ "Geen geluid",
    /* 13 */ "Geen muziek",
    /* 14 */ "Klik met links op een vlag om de taal te kiezen",
    /* 15 */ "Left mouse click on flag to select English",
    /* 16 */
    "Cliquez sur le drapeau pour choisir le fran\x87"
    "ais",
    /* 17 */ "Linke Maustaste auf die Flagge: Deutsch w\x84hlen",
    /* 18 */ "Clic sinistro sulla bandiera per scegliere l'italiano",
    /* 19 */ "Clic izquierdo en la bandera para elegir espa\xa4ol",
    /* 20 */ "V\x84nsterklicka p\x86 flaggan f\x94r att v\x84lja svenska",
    /* 21 */ "Kliknij flage, aby wybrac polski",
    /* 22 */ "Klik op de vlag om Nederlands te kiezen",
    /* 23 */ "Druk op Escape om de installatie af te breken.",
    /* 24 */ "Installeren",
    /* 25 */ "Kies geluidskaart voor effecten",
    /* 26 */ "Kies AWE-32-kaart",
    /* 27 */ "Andere taal kiezen",
    /* 28 */ "Setup afsluiten",
    /* 29 */ "OK",
    /* 30 */ "Terug",
    /* 31 */ "Testen",
    /* 32 */ "Bezig met installeren van bestand:",
    /* 33 */ "Geluid instellen",
    /* 34 */
    "Kan VORLAK.CFG niet schrijven. Controleer of er nog schijfruimte vrij is, start ScanDisk en "
    "installeer Vorlak dan opnieuw.",
    /* 35 */
    "Kan DIG.INI niet schrijven. Controleer of er nog schijfruimte vrij is, start ScanDisk en installeer "
    "Vorlak dan opnieuw.",
    /* 36 */
    "Kan MDI.INI niet schrijven. Controleer of er nog schijfruimte vrij is, start ScanDisk en installeer "
    "Vorlak dan opnieuw.",
    /* 37 */
    "Kan de gekozen digitale geluidskaart niet instellen. Controleer de instellingen van uw geluidskaart "
    "en probeer het opnieuw.",
    /* 38 */
    "Kan uw AWE-32-geluidskaart niet instellen. Controleer de instellingen van uw geluidskaart en "
    "probeer het opnieuw.",
    /* 39 */ "Kies digitale geluidskaart",
    /* 40 */ "Kies MIDI-muziekkaart",
    /* 41 */ "Kan de juiste bestanden niet vinden.",
    /* 42 */ "Kopi\x89ren afgebroken.",
    /* 43 */ "Er is een fout opgetreden bij het kopi\x89ren. Start ScanDisk.",
    /* 44 */
    "Kan de bestanden niet goed schrijven. Controleer of het pad juist is en start dan ScanDisk om de "
    "schijf op fouten te controleren.",
    /* 45 */
    "Kan een van de gegevensbestanden van Vorlak niet openen. Maak uw cd schoon met een zachte, droge "
    "doek en begin de installatie opnieuw.",
    /* 46 */
    "Kan de gegevensbestanden niet goed van de cd lezen. Maak uw cd schoon met een zachte, droge doek en "
    "begin de installatie opnieuw.",
    /* 47 */
    "Er is te weinig schijfruimte om Vorlak met deze instellingen te installeren. Maak ruimte vrij of "
    "kies een kleinere installatie.",
    /* 48 */
    "De geluidsinstellingen van Vorlak zijn gewijzigd, maar het spel is nog niet ge\x8bnstalleerd. Toch "
    "afsluiten? (Uw geluidsinstellingen gaan verloren als u OK kiest)",
    /* 49 */
    "U hebt uw geluids- en muziekkaarten niet ingesteld. OK om toch af te sluiten? (Klik op TERUG om "
    "naar het hoofdmenu terug te gaan)",
    /* 50 */
    "U hebt geen geluidskaart voor effecten ingesteld. Vorlak heeft dan geen geluidseffecten. OK om toch "
    "af te sluiten? (Klik op TERUG om naar het hoofdmenu terug te gaan)",
    /* 51 */
    "U hebt geen MIDI-muziekkaart ingesteld. Vorlak heeft dan geen MIDI-muziek. OK om toch af te "
    "sluiten? (Klik op TERUG om naar het hoofdmenu terug te gaan)",
    /* 52 */ "Geen muisstuurprogramma gevonden. Controleer uw muis en probeer de installatie opnieuw.",
    /* 53 */
    "WAARSCHUWING! Uw computer gebruikt SmartDrive, wat problemen kan geven bij de installatie. Lees het "
    "deel over SmartDrive op de referentiekaart van Vorlak. Kies OK om toch door te gaan, of STOPPEN om "
    "terug te gaan naar DOS.",
    /* 54 */ "STOPPEN",
    /* 55 */ "Kies een andere geluidskaart",
};

namespace {
// The order here is what gives a language its number: language n sits in slot n - 1, so English
// (1) is slot 0 and Dutch (8) is slot 7. The flag prompts keep the same order, which puts the
// prompt of language n at entry 14 + n, as with Polish, language 7 and entry 21. Swapping two
// pointers would show one language's texts under another's number. The list must fill all
// kLanguages slots: extra pointers don't compile, but a missing one leaves a null slot that
// table_of_language would dereference.
const LanguageTable* const language_tables[kLanguages] = {
    &english_table, &french_table,  &german_table, &italian_table,
    &spanish_table, &swedish_table, &polish_table, &dutch_table,
};
} // namespace

// The table in use, as a pointer to its first string, so language_table[24] is the label of the
// install button in that language. The pointer itself can be changed, while the tables and their
// texts are const. It starts on English so that it can be indexed before any language has been
// chosen, and since its first value is the address of a static array, it is set before any code
// runs. A string pointer taken from it earlier stays valid after a switch but still shows the old
// language, so texts have to be fetched again.
const char* const* language_table = english_table;

// Gives back the table of a language number and leaves language_table as it is, so a caller can
// read another language's text without switching to it. The result points at the first of the
// entries and carries no length; the caller has to keep its index between 0 and 55. Since each
// listed table is a static array, the pointer can be kept for as long as the program runs.
const char* const* table_of_language(s32 language) {
    // Both bounds are tested before the subtraction, so the index stays between 0 and kLanguages -
    // 1. Language 3 gives slot 2, the German table, whose entry 24 is "Installieren". Anything
    // else gets English instead of an error or a null pointer: 0, which stands for a language not
    // chosen yet, a negative number, or one past the last language. The star turns the pointer to
    // a whole table back into the array, which then decays to the pointer to its first string that
    // the function returns.
    return language >= 1 && language <= kLanguages ? *language_tables[language - 1] : english_table;
}
