#include "dossetup/language.h"

// The English table, the language this installer is built for (kSetupLanguage in
// dossetup/install.h); a build for another language brings that language's table.
const LanguageTable english_table = {
    /* 0 */ "Full Install (50Mb)",
    /* 1 */ "Standard Install (50Mb)",
    /* 2 */ "Minimum Install (50Mb)",
    /* 3 */ "Main Menu",
    /* 4 */
    "Failed to create setup directories. The directory path you entered may be invalid, or there could be "
    "insufficient disk space. check.",
    /* 5 */
    "This directory path already exists! Overwriting the directory may result in loss of data. Do you wish "
    "to overwrite?",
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
    "Cliquez sur le drapeau pour choisir le fran\xe7"
    "ais",
    /* 17 */ "Linke Maustaste auf die Flagge: Deutsch w\xe4hlen",
    /* 18 */ "Clic sinistro sulla bandiera per scegliere l'italiano",
    /* 19 */ "Clic izquierdo en la bandera para elegir espa\xf1ol",
    /* 20 */ "V\xe4nsterklicka p\xe5 flaggan f\xf6r att v\xe4lja svenska",
    /* 21 */ "Kliknij flag\xea, aby wybra\xe6 polski",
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
    "Could not write VORLAK.CFG file. Please check you have some disk space available, then run ScanDisk, "
    "then install Vorlak again.",
    /* 35 */
    "Could not write DIG.INI file. Please check you have some disk space available, then run ScanDisk, then "
    "install Vorlak again.",
    /* 36 */
    "Could not write MDI.INI file. Please check you have some disk space available, then run ScanDisk, then "
    "install Vorlak again.",
    /* 37 */
    "Could not configure the digital soundcard you selected. Please check your sound card settings, then try "
    "again.",
    /* 38 */
    "Could not configure your AWE-32 soundcard. Please check your sound card settings, then try again.",
    /* 39 */ "Choose Digital Sound Card",
    /* 40 */ "Choose MIDI Music Card",
    /* 41 */ "Could not find correct files.",
    /* 42 */ "Copying aborted.",
    /* 43 */ "An error occurred while copying. Try running ScanDisk.",
    /* 44 */
    "Could not write files correctly. Check your pathname is correct, then try running Scandisk to check for "
    "disk errors.",
    /* 45 */
    "Could not open one of the Vorlak data files. Try cleaning your CD with a soft dry cloth, then begin "
    "installation again.",
    /* 46 */
    "Could not read the data files correctly from CD. Try cleaning your CD with a soft dry cloth, then begin "
    "installation again.",
    /* 47 */
    "There is insufficient disk space to install Vorlak in the current set up. Please free up some space, or "
    "try a smaller installation.",
    /* 48 */
    "Changes have been made to your Vorlak sound setup, but you have not installed the game yet. Quit "
    "anyway? (You will lose your sound settings if you select OK)",
    /* 49 */
    "You have not installed your sound and music cards. OK to quit anyway? (Click CANCEL to return to the "
    "main menu)",
    /* 50 */
    "You have not installed a sound FX card. You will not get sound effects in Vorlak. OK to quit anyway? "
    "(Click CANCEL to return to the main menu)",
    /* 51 */
    "You have not installed a MIDI music card. You will not get MIDI music in Vorlak. OK to quit anyway? "
    "(Click CANCEL to return to the main menu)",
    /* 52 */ "Could not find a mouse driver. Please check your mouse setup, then try installing again.",
    /* 53 */
    "WARNING! Your computer is running SmartDrive, which could cause problems with installation. Please "
    "refer to the SmartDrive section of the Vorlak reference card. Select OK to continue anyway, or QUIT to "
    "return to DOS.",
    /* 54 */ "QUIT",
    /* 55 */ "Select Different Sound Card",
};

const char* const* language_table = english_table;
