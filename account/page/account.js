// account: the account page (/compte). Creates an account, signs in on a known
// device, recovers on a new one with the kit and code, and shows the
// workspace: documents with versions and trash, the recovery card, the issuer
// profile, the customers and the safe automations. It is the only script that
// talks to the network, and only to the account API. Keys, envelopes and
// files are handled by the core (_account); everything is encrypted here
// before it leaves the page.
import { canvasToBlob, copy, download, el, loadImage } from "/tools/_ui?v=21";
import {
  AccountError,
  BAD_RECOVERY,
  KEY_NEEDS_RECOVERY,
  KIT_LIMIT,
  decryptFile,
  decryptRecord,
  deriveWrappingKey,
  deviceContext,
  encryptFile,
  encryptRecord,
  fileMetadata,
  generateDeviceKeys,
  generateWorkspaceKey,
  hasSession,
  importSigningKey,
  importWorkspaceKey,
  kitFileName,
  kitText,
  makeRecoveryKit,
  newIdentifier,
  openRecoveryKit,
  openStateStore,
  recoveryProofText,
  signText,
  unwrapWorkspaceKey,
  withDeviceKeys,
  wrapWorkspaceKey,
  wrappingKeyOf,
} from "/tools/_account?v=35";

// ---- labels -------------------------------------------------------------------

const LABELS = {
  fr: {
    title: "Espace chiffré", loading: "Chargement…", failed: "Opération impossible",
    serverDown: "Le serveur de compte n'est pas encore activé sur cette adresse.",
    memoryOnly: "Ce navigateur ne conserve pas l'état du compte : il sera oublié en quittant la page.",
    noAccount: "Aucun compte sur cet appareil.", knownAccount: "Compte {account} enregistré sur cet appareil.",
    createTitle: "Créer un compte", displayName: "Nom affiché (facultatif)", create: "Créer mon compte",
    existingAccount: "Cet appareil détient déjà le compte {account}. Un nouveau compte remplacera son accès sur cet appareil : téléchargez d'abord son kit de récupération.",
    oldKit: "Télécharger le kit de l'ancien compte", createAnyway: "Créer un nouveau compte quand même", cancel: "Annuler",
    signIn: "Me connecter sur cet appareil", sessionOpened: "Session ouverte.", signOut: "Se déconnecter",
    reset: "Réinitialiser cet appareil", resetConfirm: "Confirmer l'effacement local",
    resetNote: "Efface les clés et l'état local de cet appareil ; le compte en ligne n'est pas touché.",
    recoverTitle: "Récupérer un compte", kitFile: "Kit de récupération (fichier .json)", code: "Code de récupération",
    recover: "Récupérer le compte", badRecovery: "Kit ou code de récupération invalide.",
    badLocalEnvelope: "Enveloppe de clé locale invalide.", badPrivateKey: "Clé privée locale invalide.",
    keyNeedsRecovery: "La clé de l'espace n'est pas disponible sur cet appareil. Ouvrez-le avec le kit et le code de récupération.",
    ready: "Compte prêt", saved: "Enregistré et chiffré.",
    documents: "Espace documentaire", capacity: "Capacité commune", used: "utilisés", of: "sur",
    inactive: "Aucun stockage cloud n'est actif sur cet espace. Les outils locaux restent disponibles.",
    document: "Document", saveDocument: "Enregistrer le document", chooseFile: "Choisissez un fichier.",
    encrypting: "Chiffrement local en cours…", documentSaved: "Document chiffré et enregistré.",
    fileVersion: "Version fichier", encrypted: "chiffré", download: "Télécharger", newVersion: "Nouvelle version",
    labelNotUpdated: "Le fichier est enregistré, mais son libellé n'a pas pu être actualisé.",
    versions: "Versions", restoreVersion: "Restaurer cette version", versionRestored: "Version restaurée.",
    toTrash: "Mettre à la corbeille", trashed: "Document mis à la corbeille.", trash: "Corbeille", restore: "Restaurer",
    restored: "Document restauré.", exportSpace: "Exporter tout l'espace",
    exportNote: "L'export contient le manifeste et toutes les versions chiffrées. La clé reste sur cet appareil.",
    recoveryTitle: "Récupération du compte",
    recoveryText: "Le kit chiffré et le code ouvrent cet espace sur un autre appareil. Gardez-les séparément : le serveur ne connaît ni l'un ni l'autre.",
    downloadKit: "Télécharger le kit chiffré", copyCode: "Copier le code", codeCopied: "Code copié.",
    codeKept: "J'ai conservé le code", codeHidden: "Code masqué sur cet appareil. Le kit reste téléchargeable.",
    profileTitle: "Profil émetteur", company: "Raison sociale", address: "Adresse", postalCode: "Code postal", city: "Ville",
    country: "Pays", legalId: "Identifiant légal", vat: "Numéro de TVA", contact: "Contact affiché", phone: "Téléphone",
    website: "Site web", logo: "Logo", logoTooLarge: "Logo refusé : image trop lourde (600 Ko maximum).",
    imageUnreadable: "Image illisible.", saveProfile: "Enregistrer le profil",
    customersTitle: "Clients", customerName: "Nom du client", email: "E-mail", addCustomer: "Ajouter le client",
    automationsTitle: "Automatisations sûres", ruleName: "Nom de la règle", trigger: "Déclencheur", action: "Action",
    "trigger.manual": "Manuel", "trigger.document-created": "Document créé", "trigger.contact-created": "Client ajouté",
    "action.draft-email": "Brouillon d'e-mail", "action.draft-document": "Brouillon de document", "action.checklist": "Liste de contrôle",
    addRule: "Ajouter la règle", ruleNameMissing: "Donnez un nom à la règle.", prepare: "Préparer", prepared: "Brouillon préparé :",
    rulesNote: "Les règles sont chiffrées côté client et ne peuvent pas envoyer de message.",
  },
  en: {
    title: "Encrypted space", loading: "Loading…", failed: "Operation not possible",
    serverDown: "The account server is not enabled at this address yet.",
    memoryOnly: "This browser does not keep the account's state: it will be forgotten when you leave the page.",
    noAccount: "No account on this device.", knownAccount: "Account {account} is registered on this device.",
    createTitle: "Create an account", displayName: "Display name (optional)", create: "Create my account",
    existingAccount: "This device already holds account {account}. A new account will replace its access on this device: download its recovery kit first.",
    oldKit: "Download the previous account's kit", createAnyway: "Create a new account anyway", cancel: "Cancel",
    signIn: "Sign in on this device", sessionOpened: "Session opened.", signOut: "Sign out",
    reset: "Reset this device", resetConfirm: "Confirm local erasure",
    resetNote: "Erases the keys and the local state of this device; the online account is not touched.",
    recoverTitle: "Recover an account", kitFile: "Recovery kit (.json file)", code: "Recovery code",
    recover: "Recover the account", badRecovery: "Invalid recovery kit or code.",
    badLocalEnvelope: "Invalid local key envelope.", badPrivateKey: "Invalid local private key.",
    keyNeedsRecovery: "The space's key is not available on this device. Open it with the recovery kit and code.",
    ready: "Account ready", saved: "Saved and encrypted.",
    documents: "Document space", capacity: "Shared capacity", used: "used", of: "of",
    inactive: "No cloud storage is active for this space. The local tools remain available.",
    document: "Document", saveDocument: "Save the document", chooseFile: "Choose a file.",
    encrypting: "Encrypting locally…", documentSaved: "Document encrypted and saved.",
    fileVersion: "File version", encrypted: "encrypted", download: "Download", newVersion: "New version",
    labelNotUpdated: "The file is saved, but its label could not be updated.",
    versions: "Versions", restoreVersion: "Restore this version", versionRestored: "Version restored.",
    toTrash: "Move to trash", trashed: "Document moved to the trash.", trash: "Trash", restore: "Restore",
    restored: "Document restored.", exportSpace: "Export the whole space",
    exportNote: "The export contains the manifest and every encrypted version. The key stays on this device.",
    recoveryTitle: "Account recovery",
    recoveryText: "The encrypted kit and the code open this space on another device. Keep them apart: the server knows neither.",
    downloadKit: "Download the encrypted kit", copyCode: "Copy the code", codeCopied: "Code copied.",
    codeKept: "I have kept the code", codeHidden: "Code hidden on this device. The kit can still be downloaded.",
    profileTitle: "Issuer profile", company: "Company name", address: "Address", postalCode: "Postcode", city: "City",
    country: "Country", legalId: "Legal identifier", vat: "VAT number", contact: "Displayed contact", phone: "Phone",
    website: "Website", logo: "Logo", logoTooLarge: "Logo refused: image too heavy (600 KB maximum).",
    imageUnreadable: "The image could not be read.", saveProfile: "Save the profile",
    customersTitle: "Customers", customerName: "Customer name", email: "Email", addCustomer: "Add the customer",
    automationsTitle: "Safe automations", ruleName: "Rule name", trigger: "Trigger", action: "Action",
    "trigger.manual": "Manual", "trigger.document-created": "Document created", "trigger.contact-created": "Customer added",
    "action.draft-email": "Email draft", "action.draft-document": "Document draft", "action.checklist": "Checklist",
    addRule: "Add the rule", ruleNameMissing: "Give the rule a name.", prepare: "Prepare", prepared: "Draft prepared:",
    rulesNote: "Rules are encrypted on the client side and cannot send any message.",
  },
  es: {
    title: "Espacio cifrado", loading: "Cargando…", failed: "Operación imposible",
    serverDown: "El servidor de cuentas aún no está activado en esta dirección.",
    memoryOnly: "Este navegador no conserva el estado de la cuenta: se olvidará al salir de la página.",
    noAccount: "No hay ninguna cuenta en este dispositivo.", knownAccount: "La cuenta {account} está registrada en este dispositivo.",
    createTitle: "Crear una cuenta", displayName: "Nombre visible (opcional)", create: "Crear mi cuenta",
    existingAccount: "Este dispositivo ya tiene la cuenta {account}. Una cuenta nueva sustituirá su acceso en este dispositivo: descargue primero su kit de recuperación.",
    oldKit: "Descargar el kit de la cuenta anterior", createAnyway: "Crear una cuenta nueva de todos modos", cancel: "Cancelar",
    signIn: "Iniciar sesión en este dispositivo", sessionOpened: "Sesión iniciada.", signOut: "Cerrar sesión",
    reset: "Restablecer este dispositivo", resetConfirm: "Confirmar el borrado local",
    resetNote: "Borra las claves y el estado local de este dispositivo; la cuenta en línea no se modifica.",
    recoverTitle: "Recuperar una cuenta", kitFile: "Kit de recuperación (archivo .json)", code: "Código de recuperación",
    recover: "Recuperar la cuenta", badRecovery: "Kit o código de recuperación no válido.",
    badLocalEnvelope: "Sobre de clave local no válido.", badPrivateKey: "Clave privada local no válida.",
    keyNeedsRecovery: "La clave del espacio no está disponible en este dispositivo. Ábralo con el kit y el código de recuperación.",
    ready: "Cuenta lista", saved: "Guardado y cifrado.",
    documents: "Espacio documental", capacity: "Capacidad común", used: "usados", of: "de",
    inactive: "No hay ningún almacenamiento en la nube activo en este espacio. Las herramientas locales siguen disponibles.",
    document: "Documento", saveDocument: "Guardar el documento", chooseFile: "Elija un archivo.",
    encrypting: "Cifrado local en curso…", documentSaved: "Documento cifrado y guardado.",
    fileVersion: "Versión del archivo", encrypted: "cifrado", download: "Descargar", newVersion: "Nueva versión",
    labelNotUpdated: "El archivo está guardado, pero no se ha podido actualizar su etiqueta.",
    versions: "Versiones", restoreVersion: "Restaurar esta versión", versionRestored: "Versión restaurada.",
    toTrash: "Mover a la papelera", trashed: "Documento movido a la papelera.", trash: "Papelera", restore: "Restaurar",
    restored: "Documento restaurado.", exportSpace: "Exportar todo el espacio",
    exportNote: "La exportación contiene el manifiesto y todas las versiones cifradas. La clave permanece en este dispositivo.",
    recoveryTitle: "Recuperación de la cuenta",
    recoveryText: "El kit cifrado y el código abren este espacio en otro dispositivo. Guárdelos por separado: el servidor no conoce ninguno de los dos.",
    downloadKit: "Descargar el kit cifrado", copyCode: "Copiar el código", codeCopied: "Código copiado.",
    codeKept: "He guardado el código", codeHidden: "Código oculto en este dispositivo. El kit se puede seguir descargando.",
    profileTitle: "Perfil del emisor", company: "Razón social", address: "Dirección", postalCode: "Código postal", city: "Ciudad",
    country: "País", legalId: "Identificador legal", vat: "Número de IVA", contact: "Contacto mostrado", phone: "Teléfono",
    website: "Sitio web", logo: "Logotipo", logoTooLarge: "Logotipo rechazado: imagen demasiado pesada (600 KB como máximo).",
    imageUnreadable: "No se puede leer la imagen.", saveProfile: "Guardar el perfil",
    customersTitle: "Clientes", customerName: "Nombre del cliente", email: "Correo electrónico", addCustomer: "Añadir el cliente",
    automationsTitle: "Automatizaciones seguras", ruleName: "Nombre de la regla", trigger: "Desencadenante", action: "Acción",
    "trigger.manual": "Manual", "trigger.document-created": "Documento creado", "trigger.contact-created": "Cliente añadido",
    "action.draft-email": "Borrador de correo", "action.draft-document": "Borrador de documento", "action.checklist": "Lista de verificación",
    addRule: "Añadir la regla", ruleNameMissing: "Dé un nombre a la regla.", prepare: "Preparar", prepared: "Borrador preparado:",
    rulesNote: "Las reglas se cifran en el cliente y no pueden enviar ningún mensaje.",
  },
  pt: {
    title: "Espaço encriptado", loading: "A carregar…", failed: "Operação impossível",
    serverDown: "O servidor de contas ainda não está ativado neste endereço.",
    memoryOnly: "Este navegador não guarda o estado da conta: será esquecido ao sair da página.",
    noAccount: "Nenhuma conta neste dispositivo.", knownAccount: "A conta {account} está registada neste dispositivo.",
    createTitle: "Criar uma conta", displayName: "Nome apresentado (opcional)", create: "Criar a minha conta",
    existingAccount: "Este dispositivo já tem a conta {account}. Uma conta nova substituirá o acesso a ela neste dispositivo: transfira primeiro o respetivo kit de recuperação.",
    oldKit: "Transferir o kit da conta anterior", createAnyway: "Criar uma conta nova mesmo assim", cancel: "Cancelar",
    signIn: "Iniciar sessão neste dispositivo", sessionOpened: "Sessão iniciada.", signOut: "Terminar sessão",
    reset: "Repor este dispositivo", resetConfirm: "Confirmar a eliminação local",
    resetNote: "Elimina as chaves e o estado local deste dispositivo; a conta online não é alterada.",
    recoverTitle: "Recuperar uma conta", kitFile: "Kit de recuperação (ficheiro .json)", code: "Código de recuperação",
    recover: "Recuperar a conta", badRecovery: "Kit ou código de recuperação inválido.",
    badLocalEnvelope: "Envelope de chave local inválido.", badPrivateKey: "Chave privada local inválida.",
    keyNeedsRecovery: "A chave do espaço não está disponível neste dispositivo. Abra-o com o kit e o código de recuperação.",
    ready: "Conta pronta", saved: "Guardado e encriptado.",
    documents: "Espaço documental", capacity: "Capacidade comum", used: "utilizados", of: "de",
    inactive: "Não há armazenamento na nuvem ativo neste espaço. As ferramentas locais continuam disponíveis.",
    document: "Documento", saveDocument: "Guardar o documento", chooseFile: "Escolha um ficheiro.",
    encrypting: "Encriptação local em curso…", documentSaved: "Documento encriptado e guardado.",
    fileVersion: "Versão do ficheiro", encrypted: "encriptado", download: "Transferir", newVersion: "Nova versão",
    labelNotUpdated: "O ficheiro está guardado, mas não foi possível atualizar a respetiva designação.",
    versions: "Versões", restoreVersion: "Restaurar esta versão", versionRestored: "Versão restaurada.",
    toTrash: "Mover para o lixo", trashed: "Documento movido para o lixo.", trash: "Lixo", restore: "Restaurar",
    restored: "Documento restaurado.", exportSpace: "Exportar todo o espaço",
    exportNote: "A exportação contém o manifesto e todas as versões encriptadas. A chave fica neste dispositivo.",
    recoveryTitle: "Recuperação da conta",
    recoveryText: "O kit encriptado e o código abrem este espaço noutro dispositivo. Guarde-os separadamente: o servidor não conhece nenhum deles.",
    downloadKit: "Transferir o kit encriptado", copyCode: "Copiar o código", codeCopied: "Código copiado.",
    codeKept: "Guardei o código", codeHidden: "Código ocultado neste dispositivo. O kit continua disponível para transferência.",
    profileTitle: "Perfil do emitente", company: "Denominação social", address: "Morada", postalCode: "Código postal", city: "Localidade",
    country: "País", legalId: "Identificador legal", vat: "Número de IVA", contact: "Contacto apresentado", phone: "Telefone",
    website: "Sítio web", logo: "Logótipo", logoTooLarge: "Logótipo recusado: imagem demasiado pesada (600 KB no máximo).",
    imageUnreadable: "Não foi possível ler a imagem.", saveProfile: "Guardar o perfil",
    customersTitle: "Clientes", customerName: "Nome do cliente", email: "E-mail", addCustomer: "Adicionar o cliente",
    automationsTitle: "Automatizações seguras", ruleName: "Nome da regra", trigger: "Acionador", action: "Ação",
    "trigger.manual": "Manual", "trigger.document-created": "Documento criado", "trigger.contact-created": "Cliente adicionado",
    "action.draft-email": "Rascunho de e-mail", "action.draft-document": "Rascunho de documento", "action.checklist": "Lista de verificação",
    addRule: "Adicionar a regra", ruleNameMissing: "Dê um nome à regra.", prepare: "Preparar", prepared: "Rascunho preparado:",
    rulesNote: "As regras são encriptadas no cliente e não podem enviar nenhuma mensagem.",
  },
  de: {
    title: "Verschlüsselter Bereich", loading: "Wird geladen …", failed: "Vorgang nicht möglich",
    serverDown: "Der Kontoserver ist unter dieser Adresse noch nicht aktiviert.",
    memoryOnly: "Dieser Browser speichert den Kontostatus nicht: Er geht beim Verlassen der Seite verloren.",
    noAccount: "Kein Konto auf diesem Gerät.", knownAccount: "Das Konto {account} ist auf diesem Gerät eingerichtet.",
    createTitle: "Konto erstellen", displayName: "Anzeigename (optional)", create: "Mein Konto erstellen",
    existingAccount: "Dieses Gerät hat bereits das Konto {account}. Ein neues Konto ersetzt den Zugang zu diesem auf dem Gerät: Laden Sie zuerst sein Wiederherstellungskit herunter.",
    oldKit: "Kit des bisherigen Kontos herunterladen", createAnyway: "Trotzdem ein neues Konto erstellen", cancel: "Abbrechen",
    signIn: "Auf diesem Gerät anmelden", sessionOpened: "Sitzung geöffnet.", signOut: "Abmelden",
    reset: "Dieses Gerät zurücksetzen", resetConfirm: "Lokales Löschen bestätigen",
    resetNote: "Löscht die Schlüssel und den lokalen Stand dieses Geräts; das Online-Konto bleibt unberührt.",
    recoverTitle: "Konto wiederherstellen", kitFile: "Wiederherstellungskit (.json-Datei)", code: "Wiederherstellungscode",
    recover: "Konto wiederherstellen", badRecovery: "Ungültiges Wiederherstellungskit oder ungültiger Code.",
    badLocalEnvelope: "Ungültiger lokaler Schlüsselumschlag.", badPrivateKey: "Ungültiger lokaler privater Schlüssel.",
    keyNeedsRecovery: "Der Schlüssel des Bereichs ist auf diesem Gerät nicht verfügbar. Öffnen Sie ihn mit dem Wiederherstellungskit und dem Code.",
    ready: "Konto bereit", saved: "Gespeichert und verschlüsselt.",
    documents: "Dokumentenbereich", capacity: "Gemeinsame Kapazität", used: "belegt", of: "von",
    inactive: "Für diesen Bereich ist kein Cloud-Speicher aktiv. Die lokalen Werkzeuge bleiben verfügbar.",
    document: "Dokument", saveDocument: "Dokument speichern", chooseFile: "Wählen Sie eine Datei.",
    encrypting: "Lokale Verschlüsselung läuft …", documentSaved: "Dokument verschlüsselt und gespeichert.",
    fileVersion: "Dateiversion", encrypted: "verschlüsselt", download: "Herunterladen", newVersion: "Neue Version",
    labelNotUpdated: "Die Datei ist gespeichert, aber ihre Bezeichnung konnte nicht aktualisiert werden.",
    versions: "Versionen", restoreVersion: "Diese Version wiederherstellen", versionRestored: "Version wiederhergestellt.",
    toTrash: "In den Papierkorb", trashed: "Dokument in den Papierkorb verschoben.", trash: "Papierkorb", restore: "Wiederherstellen",
    restored: "Dokument wiederhergestellt.", exportSpace: "Gesamten Bereich exportieren",
    exportNote: "Der Export enthält das Manifest und alle verschlüsselten Versionen. Der Schlüssel bleibt auf diesem Gerät.",
    recoveryTitle: "Kontowiederherstellung",
    recoveryText: "Das verschlüsselte Kit und der Code öffnen diesen Bereich auf einem anderen Gerät. Bewahren Sie beides getrennt auf: Der Server kennt keines von beiden.",
    downloadKit: "Verschlüsseltes Kit herunterladen", copyCode: "Code kopieren", codeCopied: "Code kopiert.",
    codeKept: "Ich habe den Code aufbewahrt", codeHidden: "Code auf diesem Gerät ausgeblendet. Das Kit kann weiterhin heruntergeladen werden.",
    profileTitle: "Ausstellerprofil", company: "Firmenname", address: "Anschrift", postalCode: "Postleitzahl", city: "Ort",
    country: "Land", legalId: "Rechtliche Kennung", vat: "USt-IdNr.", contact: "Angezeigter Kontakt", phone: "Telefon",
    website: "Website", logo: "Logo", logoTooLarge: "Logo abgelehnt: Bild zu groß (höchstens 600 KB).",
    imageUnreadable: "Das Bild ist nicht lesbar.", saveProfile: "Profil speichern",
    customersTitle: "Kunden", customerName: "Name des Kunden", email: "E-Mail", addCustomer: "Kunden hinzufügen",
    automationsTitle: "Sichere Automatisierungen", ruleName: "Name der Regel", trigger: "Auslöser", action: "Aktion",
    "trigger.manual": "Manuell", "trigger.document-created": "Dokument erstellt", "trigger.contact-created": "Kunde hinzugefügt",
    "action.draft-email": "E-Mail-Entwurf", "action.draft-document": "Dokumententwurf", "action.checklist": "Checkliste",
    addRule: "Regel hinzufügen", ruleNameMissing: "Geben Sie der Regel einen Namen.", prepare: "Vorbereiten", prepared: "Entwurf vorbereitet:",
    rulesNote: "Die Regeln werden auf dem Gerät verschlüsselt und können keine Nachricht senden.",
  },
  ar: {
    title: "المساحة المشفّرة", loading: "جارٍ التحميل…", failed: "تعذّرت العملية",
    serverDown: "خادم الحسابات غير مفعّل بعدُ على هذا العنوان.",
    memoryOnly: "لا يحتفظ هذا المتصفح بحالة الحساب: ستُنسى عند مغادرة الصفحة.",
    noAccount: "لا يوجد حساب على هذا الجهاز.", knownAccount: "الحساب {account} مسجَّل على هذا الجهاز.",
    createTitle: "إنشاء حساب", displayName: "الاسم المعروض (اختياري)", create: "إنشاء حسابي",
    existingAccount: "يحمل هذا الجهاز الحساب {account} بالفعل. سيحلّ الحساب الجديد محلّ الوصول إليه على هذا الجهاز: نزّل أولًا مجموعة الاسترداد الخاصة به.",
    oldKit: "تنزيل مجموعة استرداد الحساب السابق", createAnyway: "إنشاء حساب جديد رغم ذلك", cancel: "إلغاء",
    signIn: "تسجيل الدخول على هذا الجهاز", sessionOpened: "تم فتح الجلسة.", signOut: "تسجيل الخروج",
    reset: "إعادة تعيين هذا الجهاز", resetConfirm: "تأكيد المسح المحلي",
    resetNote: "يمسح المفاتيح والحالة المحلية لهذا الجهاز؛ ولا يُمسّ الحساب على الإنترنت.",
    recoverTitle: "استرداد حساب", kitFile: "مجموعة الاسترداد (ملف ‎.json)", code: "رمز الاسترداد",
    recover: "استرداد الحساب", badRecovery: "مجموعة الاسترداد أو رمزه غير صالح.",
    badLocalEnvelope: "غلاف المفتاح المحلي غير صالح.", badPrivateKey: "المفتاح الخاص المحلي غير صالح.",
    keyNeedsRecovery: "مفتاح المساحة غير متوفر على هذا الجهاز. افتحها بمجموعة الاسترداد ورمزه.",
    ready: "الحساب جاهز", saved: "تم الحفظ والتشفير.",
    documents: "مساحة المستندات", capacity: "السعة المشتركة", used: "مستخدَمة", of: "من",
    inactive: "لا توجد سعة تخزين سحابية مفعّلة لهذه المساحة. تبقى الأدوات المحلية متاحة.",
    document: "مستند", saveDocument: "حفظ المستند", chooseFile: "اختر ملفًا.",
    encrypting: "جارٍ التشفير محليًا…", documentSaved: "تم تشفير المستند وحفظه.",
    fileVersion: "إصدار الملف", encrypted: "مشفَّر", download: "تنزيل", newVersion: "إصدار جديد",
    labelNotUpdated: "تم حفظ الملف، لكن تعذّر تحديث تسميته.",
    versions: "الإصدارات", restoreVersion: "استعادة هذا الإصدار", versionRestored: "تمت استعادة الإصدار.",
    toTrash: "نقل إلى سلة المهملات", trashed: "نُقل المستند إلى سلة المهملات.", trash: "سلة المهملات", restore: "استعادة",
    restored: "تمت استعادة المستند.", exportSpace: "تصدير المساحة كاملة",
    exportNote: "يتضمن التصدير البيان وجميع الإصدارات المشفّرة. يبقى المفتاح على هذا الجهاز.",
    recoveryTitle: "استرداد الحساب",
    recoveryText: "تفتح مجموعة الاسترداد المشفّرة والرمز هذه المساحة على جهاز آخر. احفظهما منفصلين: الخادم لا يعرف أيًّا منهما.",
    downloadKit: "تنزيل المجموعة المشفّرة", copyCode: "نسخ الرمز", codeCopied: "تم نسخ الرمز.",
    codeKept: "احتفظتُ بالرمز", codeHidden: "أُخفي الرمز على هذا الجهاز. يظل تنزيل المجموعة ممكنًا.",
    profileTitle: "ملف الجهة المُصدِرة", company: "الاسم التجاري", address: "العنوان", postalCode: "الرمز البريدي", city: "المدينة",
    country: "البلد", legalId: "المعرّف القانوني", vat: "رقم ضريبة القيمة المضافة", contact: "جهة الاتصال المعروضة", phone: "الهاتف",
    website: "الموقع الإلكتروني", logo: "الشعار", logoTooLarge: "رُفض الشعار: الصورة ثقيلة جدًا (600 كيلوبايت كحد أقصى).",
    imageUnreadable: "تعذّرت قراءة الصورة.", saveProfile: "حفظ الملف",
    customersTitle: "العملاء", customerName: "اسم العميل", email: "البريد الإلكتروني", addCustomer: "إضافة العميل",
    automationsTitle: "أتمتة آمنة", ruleName: "اسم القاعدة", trigger: "المُشغِّل", action: "الإجراء",
    "trigger.manual": "يدوي", "trigger.document-created": "إنشاء مستند", "trigger.contact-created": "إضافة عميل",
    "action.draft-email": "مسودة بريد إلكتروني", "action.draft-document": "مسودة مستند", "action.checklist": "قائمة تحقق",
    addRule: "إضافة القاعدة", ruleNameMissing: "أعطِ القاعدة اسمًا.", prepare: "تحضير", prepared: "تم تحضير المسودة:",
    rulesNote: "تُشفَّر القواعد على جهازك ولا يمكنها إرسال أي رسالة.",
  },
};

const app = typeof document === "undefined" ? null : document.getElementById("account-app");
const LOCALE = app?.dataset.locale ?? "fr";
const TEXTS = LABELS[LOCALE] ?? LABELS.fr;
/** The page's label for `key`, French when missing; {name} filled from `values`. */
export function L(key, values = {}) {
  const text = TEXTS[key] ?? LABELS.fr[key] ?? key;
  return text.replace(/\{(\w+)\}/g, (all, name) => (name in values ? String(values[name]) : all));
}
export { LABELS };

// ---- the API ------------------------------------------------------------------

const ORIGIN = /^https?:\/\/[A-Za-z0-9.-]+(:\d{1,5})?$/;

/**
 * Where the API is: the root's data-account-origin when it holds an origin;
 * inside a packaged application, the product's web origin (the page's
 * canonical address); otherwise the page's own origin ("").
 */
export function apiOrigin(root, page = globalThis.location, canonical = null) {
  const given = String(root?.getAttribute("data-account-origin") ?? "").trim().replace(/\/+$/, "");
  if (ORIGIN.test(given)) return given;
  const packaged = page.protocol === "orvane:" || (page.protocol === "https:" && page.hostname === "localhost" && page.port === "");
  if (packaged && canonical) {
    try {
      return new URL(canonical).origin;
    } catch {
      // no usable canonical address: the page's own origin
    }
  }
  return "";
}

/** A failure answer of the server: its own message, or only its status. */
class ServerError extends Error {
  constructor(status, message) {
    super(message ?? "");
    this.status = status;
    this.serverMessage = message;
  }
}

let API = "";

async function api(method, path, { body, bytes, headers = {}, anonymous = false, expect = "json" } = {}) {
  const h = { ...headers };
  let payload;
  if (body !== undefined) {
    payload = JSON.stringify(body);
    h["content-type"] ??= "application/json";
  } else if (bytes !== undefined) {
    payload = bytes;
  }
  if (anonymous) h.authorization = "";
  else if (h.authorization === undefined && state.token) h.authorization = `Bearer ${state.token}`;
  const response = await fetch(API + path, { method, headers: h, body: payload, cache: "no-store" });
  if (!response.ok) {
    let message;
    try {
      const answer = await response.json();
      if (answer && typeof answer.error === "string" && answer.error !== "") message = answer.error;
    } catch {
      // not JSON: only the status is known
    }
    throw new ServerError(response.status, message);
  }
  if (expect === "bytes") return { bytes: new Uint8Array(await response.arrayBuffer()), response };
  const text = await response.text();
  return text === "" ? {} : JSON.parse(text);
}

const id = (value) => encodeURIComponent(String(value));

// Refusals that are complete sentences of their own, shown without the
// "Opération impossible" prefix.
const WHOLE_SENTENCES = new Set(["badRecovery", "chooseFile", "labelNotUpdated", "logoTooLarge", "imageUnreadable", "ruleNameMissing"]);

/** The text a failure shows in the status line. */
export function failureText(error) {
  if (error instanceof ServerError) {
    return error.serverMessage === undefined ? `${L("failed")} (${error.status})` : `${L("failed")}: ${error.serverMessage}`;
  }
  if (error instanceof AccountError) {
    if (error.key === "failed") return L("failed");
    if (WHOLE_SENTENCES.has(error.key)) return L(error.key);
    return `${L("failed")}: ${L(error.key)}`;
  }
  if (error instanceof TypeError && /fetch|network|load/i.test(error.message)) return `${L("failed")}: ${L("serverDown")}`;
  return L("failed");
}

// ---- the local state --------------------------------------------------------------

let store = null;
let state = {};

async function save() {
  await store.write(state);
}

async function loadState() {
  store = await openStateStore();
  const { state: read, migrated } = await withDeviceKeys(await store.read());
  state = read;
  // A state written with a clear private key: saved once as key objects.
  if (migrated) await save();
}

// ---- the protocol ---------------------------------------------------------------

async function openSession(challenge) {
  const signature = await signText(state.privateKey, challenge.value);
  const answer = await api("POST", "/api/v1/auth/session", {
    body: { deviceId: state.deviceId, challengeId: challenge.challengeId, signature },
  });
  state.token = answer.token;
  state.tokenExpiresAt = Date.now() + Number(answer.expiresIn) * 1000;
  await save();
}

async function generateRecoveryKeys() {
  const pair = await crypto.subtle.generateKey({ name: "Ed25519" }, true, ["sign", "verify"]);
  return {
    privateJwk: await crypto.subtle.exportKey("jwk", pair.privateKey),
    publicJwk: await crypto.subtle.exportKey("jwk", pair.publicKey),
  };
}

// A device of the new account: the keys are made here, so that the wrapping
// key is derived while the private key's `d` is still in hand.
async function createAccount(displayName) {
  const device = await generateDeviceKeys();
  const recovery = await generateRecoveryKeys();
  const workspaceKeyJwk = await generateWorkspaceKey();
  const registered = await api("POST", "/api/v1/auth/register", {
    anonymous: true,
    body: { publicKeyJwk: device.publicJwk, recoveryPublicKeyJwk: recovery.publicJwk, deviceId: newIdentifier("dev"), displayName },
  });
  const { accountId, deviceId } = registered;
  const keyId = newIdentifier("key");
  const { kit, code } = await makeRecoveryKit({ accountId, keyId, recoveryPrivateKeyJwk: recovery.privateJwk, workspaceKeyJwk });
  const wrappingKey = await deriveWrappingKey(device.privateKeyJwk, deviceContext(accountId, deviceId));
  state = {
    privateKey: device.privateKey,
    publicJwk: device.publicJwk,
    deviceId,
    accountId,
    wrappingKey,
    workspaceKeyWrapped: await wrapWorkspaceKey(wrappingKey, workspaceKeyJwk),
    workspaceKey: await importWorkspaceKey(workspaceKeyJwk),
    keyId,
    recoveryKit: kit,
    recoveryCode: code,
  };
  await save();
  await openSession(registered);
}

async function signIn() {
  if (!state.privateKey || !state.deviceId) throw KEY_NEEDS_RECOVERY();
  await openSession(await api("POST", "/api/v1/auth/challenge", { body: { deviceId: state.deviceId } }));
}

/** Recovery with a kit file and a code; refusals happen before any network call. */
async function recover(kitFile, codeText) {
  if (!kitFile || typeof codeText !== "string" || codeText.trim() === "" || kitFile.size > KIT_LIMIT) throw BAD_RECOVERY();
  const kitBytes = new Uint8Array(await kitFile.arrayBuffer());
  const bundle = await openRecoveryKit(kitBytes, codeText);
  const kit = JSON.parse(new TextDecoder().decode(kitBytes));
  let recoveryKey;
  try {
    recoveryKey = await importSigningKey(bundle.recoveryPrivateKeyJwk);
  } catch {
    throw BAD_RECOVERY();
  }
  const device = await generateDeviceKeys();
  const newDeviceId = newIdentifier("dev");
  const challenge = await api("POST", "/api/v1/auth/recovery/challenge", { anonymous: true, body: { accountId: bundle.accountId } });
  const proof = recoveryProofText({
    accountId: bundle.accountId, challengeId: challenge.challengeId, value: challenge.value, deviceId: newDeviceId, x: device.publicJwk.x,
  });
  const recovered = await api("POST", "/api/v1/auth/recover", {
    anonymous: true,
    body: { accountId: bundle.accountId, challengeId: challenge.challengeId, signature: await signText(recoveryKey, proof), deviceId: newDeviceId, publicKeyJwk: device.publicJwk },
  });
  const wrappingKey = await deriveWrappingKey(device.privateKeyJwk, deviceContext(recovered.accountId, recovered.deviceId));
  state = {
    privateKey: device.privateKey,
    publicJwk: device.publicJwk,
    deviceId: recovered.deviceId,
    accountId: recovered.accountId,
    wrappingKey,
    workspaceKey: await importWorkspaceKey(bundle.workspaceKeyJwk),
    workspaceKeyWrapped: await wrapWorkspaceKey(wrappingKey, bundle.workspaceKeyJwk),
    keyId: bundle.keyId,
    recoveryKit: kit,
  };
  await save();
  await openSession(recovered);
}

/**
 * The workspace key: the live one, else the wrapped one, else (the kit and
 * code still on this device) the kit's, wrapped again. An existing account
 * never gets a new key here: its records are encrypted under the old one.
 */
async function workspaceKey() {
  if (state.workspaceKey && state.keyId) return state.workspaceKey;
  let failure = KEY_NEEDS_RECOVERY();
  if (state.workspaceKeyWrapped) {
    try {
      state.workspaceKey = await unwrapWorkspaceKey(await wrappingKeyOf(state), state.workspaceKeyWrapped);
      return state.workspaceKey;
    } catch (error) {
      failure = error;
    }
  }
  if (!state.recoveryKit || !state.recoveryCode || !state.wrappingKey) throw failure;
  const bundle = await openRecoveryKit(state.recoveryKit, state.recoveryCode);
  if (bundle.accountId !== state.accountId) throw failure;
  state.workspaceKeyWrapped = await wrapWorkspaceKey(state.wrappingKey, bundle.workspaceKeyJwk);
  state.workspaceKey = await importWorkspaceKey(bundle.workspaceKeyJwk);
  state.keyId = bundle.keyId;
  await save();
  return state.workspaceKey;
}

// ---- sizes and local files ------------------------------------------------------------

/** o, Ko, Mo, Go (French units in every language), one decimal above bytes. */
export function sizeText(bytes) {
  const n = Number.isFinite(Number(bytes)) && Number(bytes) > 0 ? Number(bytes) : 0;
  const one = (value) => value.toFixed(1).replace(".", LOCALE === "en" ? "." : ",");
  if (n < 1024) return `${n} o`;
  if (n < 1024 ** 2) return `${one(n / 1024)} Ko`;
  if (n < 1024 ** 3) return `${one(n / 1024 ** 2)} Mo`;
  return `${one(n / 1024 ** 3)} Go`;
}

/** The name a file is saved under: unsafe characters as hyphens, the suffix before the extension. */
export function localName(name, suffix = "") {
  const clean = (String(name ?? "") || "document").replace(/[\\/:*?"<>|]/g, "-");
  if (!suffix) return clean;
  const dot = clean.lastIndexOf(".");
  return dot > 0 ? `${clean.slice(0, dot)}-${suffix}${clean.slice(dot)}` : `${clean}-${suffix}`;
}

function saveLocally(bytes, metadata, suffix) {
  download(new Blob([bytes], { type: metadata.type || "application/octet-stream" }), localName(metadata.name, suffix), 30_000);
}

// ---- rendering ---------------------------------------------------------------------------

let statusLine = null;
let view = null;

function setStatus(text, kind = "") {
  statusLine.textContent = text;
  statusLine.className = `account-status${kind ? " " + kind : ""}`;
  statusLine.dataset.kind = kind;
}

/** Runs an action: its button disabled and "Chargement…" meanwhile, errors in the status line. */
async function act(button, work) {
  if (button) button.disabled = true;
  setStatus(L("loading"));
  try {
    const done = await work();
    if (typeof done === "string") setStatus(done, "ok");
  } catch (error) {
    setStatus(failureText(error), "err");
  } finally {
    if (button) button.disabled = false;
  }
}

const section = (title, children) => el("section", { class: "account-card" }, [el("h2", null, title), ...children]);
let fieldCount = 0;
const labelled = (label, input) => {
  input.id = `account-field-${++fieldCount}`;
  return el("div", { class: "field" }, [el("label", { for: input.id }, label), input]);
};
const btn = (label, onClick, attributes = {}) => el("button", { type: "button", ...attributes, on: { click: onClick } }, label);

function downloadKit(kit, accountId) {
  download(new Blob([kitText(kit)], { type: "application/json" }), kitFileName(accountId), 30_000);
}

// Signed out (or no account): creation, sign-in, recovery, device reset.
function showSignIn() {
  const known = Boolean(state.accountId);
  const parts = [];
  if (!store.persistent) parts.push(el("p", { class: "account-note" }, L("memoryOnly")));
  parts.push(el("p", { class: "account-known" }, known ? L("knownAccount", { account: state.accountId }) : L("noAccount")));
  if (known) {
    const signInButton = btn(L("signIn"), () =>
      act(signInButton, async () => {
        await signIn();
        await showWorkspace(L("sessionOpened"));
      }), { class: "account-sign-in" });
    parts.push(signInButton);
  }

  const name = el("input", { type: "text", name: "displayName", autocomplete: "organization" });
  const confirmBox = el("div", { class: "account-confirm", hidden: true });
  const createButton = btn(L("create"), () => {
    if (known && confirmBox.hidden) {
      confirmBox.hidden = false;
      return;
    }
    return act(createButton, async () => {
      await createAccount(name.value.trim());
      await showWorkspace(L("sessionOpened"));
    });
  }, { class: "account-create" });
  if (known) {
    confirmBox.append(el("p", null, L("existingAccount", { account: state.accountId })));
    if (state.recoveryKit) confirmBox.append(btn(L("oldKit"), () => downloadKit(state.recoveryKit, state.accountId), { class: "account-old-kit" }));
    const anyway = btn(L("createAnyway"), () =>
      act(anyway, async () => {
        await createAccount(name.value.trim());
        await showWorkspace(L("sessionOpened"));
      }), { class: "account-create-anyway" });
    confirmBox.append(anyway, btn(L("cancel"), () => (confirmBox.hidden = true), { class: "ghost" }));
  }
  const createCard = section(L("createTitle"), [labelled(L("displayName"), name), createButton, confirmBox]);

  const kitInput = el("input", { type: "file", name: "kit", accept: ".json,application/json" });
  const codeInput = el("input", { type: "text", name: "code", autocomplete: "off", spellcheck: "false" });
  const recoverButton = btn(L("recover"), () =>
    act(recoverButton, async () => {
      await recover(kitInput.files?.[0], codeInput.value);
      await showWorkspace(L("sessionOpened"));
    }), { class: "account-recover" });
  const recoverCard = section(L("recoverTitle"), [labelled(L("kitFile"), kitInput), labelled(L("code"), codeInput), recoverButton]);

  parts.push(createCard, recoverCard);
  if (known || state.deviceId) {
    let armed = false;
    const resetButton = btn(L("reset"), async () => {
      if (!armed) {
        armed = true;
        resetButton.textContent = L("resetConfirm");
        return;
      }
      await act(resetButton, async () => {
        await store.erase();
        state = {};
        showSignIn();
      });
    }, { class: "account-reset ghost" });
    parts.push(el("div", { class: "account-reset-box" }, [resetButton, el("p", { class: "hint" }, L("resetNote"))]));
  }
  view.replaceChildren(...parts);
}

async function signOut() {
  delete state.token;
  delete state.tokenExpiresAt;
  delete state.workspaceKey;
  await save();
  showSignIn();
}

/** Reads everything from the server and shows it; `message` goes in the status line afterwards. */
async function showWorkspace(message) {
  let data;
  try {
    data = await loadWorkspace();
  } catch (error) {
    delete state.token;
    delete state.tokenExpiresAt;
    await save();
    showSignIn();
    setStatus(failureText(error), "err");
    return;
  }
  renderWorkspace(data);
  if (message) setStatus(message, "ok");
  else setStatus("");
}

async function loadWorkspace() {
  const key = await workspaceKey();
  const profileAnswer = await api("GET", "/api/v1/issuer-profile");
  let profile = {};
  let profileVersion = 0;
  if (profileAnswer.exists) {
    profile = await decryptRecord(key, profileAnswer.envelope);
    profileVersion = Number(profileAnswer.version) || 0;
    state.profileEnvelope = profileAnswer.envelope;
  }
  const contactsAnswer = await api("GET", "/api/v1/contacts");
  const items = Array.isArray(contactsAnswer.items) ? contactsAnswer.items : [];
  state.contactEnvelopes = items.map((item) => item.envelope);
  const contacts = [];
  let contactFailed = false;
  for (const item of items) {
    try {
      contacts.push(await decryptRecord(key, item.envelope));
    } catch {
      contactFailed = true;
    }
  }
  const documents = await api("GET", "/api/v1/documents");
  const space = documents.space ?? null;
  const trash = space ? await api("GET", `/api/v1/trash?spaceId=${id(space.id)}`) : { items: [] };
  await save();
  const described = [];
  for (const item of Array.isArray(documents.items) ? documents.items : []) {
    let record = null;
    try {
      record = await decryptRecord(key, item.envelope);
    } catch {
      record = null;
    }
    described.push({ ...item, record });
  }
  const trashed = [];
  for (const item of Array.isArray(trash.items) ? trash.items : []) {
    let record = null;
    try {
      record = await decryptRecord(key, item.envelope);
    } catch {
      record = null;
    }
    trashed.push({ ...item, record });
  }
  return { key, profile, profileVersion, contacts, contactFailed, space, items: described, trashed };
}

function renderWorkspace(data) {
  const parts = [el("h2", { class: "account-ready" }, L("ready"))];
  parts.push(documentsCard(data));
  if (state.recoveryKit) parts.push(recoveryCard());
  parts.push(profileCard(data), customersCard(data), automationsCard(data));
  const out = btn(L("signOut"), () => act(out, signOut), { class: "account-sign-out ghost" });
  parts.push(out);
  view.replaceChildren(...parts);
  if (data.contactFailed) setStatus(L("failed"), "err");
}

function documentsCard({ key, space, items, trashed }) {
  const active = space?.status === "active";
  const children = [];
  if (active) {
    const used = sizeText(space.capacity?.usedBytes), limit = sizeText(space.capacity?.limitBytes);
    children.push(el("p", { class: "account-capacity" }, `${L("capacity")} : ${used} ${L("used")} ${L("of")} ${limit}`));
  } else {
    children.push(el("p", { class: "account-capacity" }, L("inactive")));
  }
  const readOnly = active ? null : true; // the disabled attribute of writing buttons when the space is not active

  const fileInput = el("input", { type: "file", name: "document" });
  const saveButton = btn(L("saveDocument"), () =>
    act(saveButton, async () => {
      const file = fileInput.files?.[0];
      if (!file) throw new AccountError("chooseFile", L("chooseFile"));
      setStatus(L("encrypting"));
      const metadata = fileMetadata(file);
      const payload = await encryptFile(key, new Uint8Array(await file.arrayBuffer()), metadata);
      const envelope = await encryptRecord(key, state.keyId, 1, metadata);
      const created = await api("POST", "/api/v1/documents", { body: { kind: "file", spaceId: space.id, envelope } });
      try {
        await api("PUT", `/api/v1/files/${id(created.id)}`, {
          bytes: payload, headers: { "content-type": "application/octet-stream", "x-orvane-base-file-revision": "0" },
        });
      } catch (error) {
        await api("DELETE", `/api/v1/documents/${id(created.id)}/trash`).catch(() => {});
        throw error;
      }
      await showWorkspace(L("documentSaved"));
    }), { class: "account-save-document", disabled: readOnly });
  children.push(labelled(L("document"), fileInput), saveButton);

  const list = el("ul", { class: "account-documents" });
  for (const item of items.filter((entry) => entry.kind === "file")) list.append(documentItem(item, key, readOnly));
  children.push(list);

  if (trashed.length > 0) {
    const trashList = el("ul", { class: "account-trash" });
    for (const item of trashed) {
      const restoreButton = btn(L("restore"), () =>
        act(restoreButton, async () => {
          await api("POST", `/api/v1/documents/${id(item.id)}/trash`);
          await showWorkspace(L("restored"));
        }), { disabled: readOnly });
      trashList.append(el("li", { "data-id": item.id }, [el("span", { class: "name" }, item.record?.name || "—"), " ", restoreButton]));
    }
    children.push(el("h3", null, L("trash")), trashList);
  }

  const exportButton = btn(L("exportSpace"), () =>
    act(exportButton, async () => {
      const { bytes, response } = await api("GET", `/api/v1/spaces/${id(space.id)}/export`, { expect: "bytes" });
      const disposition = response.headers.get("content-disposition") ?? "";
      const name = /filename="?([^";]+)"?/.exec(disposition)?.[1] ?? "orvane-space.tar";
      download(new Blob([bytes], { type: response.headers.get("content-type") || "application/x-tar" }), localName(name), 30_000);
    }), { class: "account-export", disabled: space ? null : true });
  children.push(exportButton, el("p", { class: "hint" }, L("exportNote")));
  return section(L("documents"), children);
}

function documentItem(item, key, readOnly) {
  const meta = item.record;
  const revision = Number(item.fileRevision) || 0;
  const summary = [
    meta?.name ?? L("failed"),
    sizeText(meta ? meta.size : item.activeSizeBytes),
    `${L("fileVersion")} ${revision}`,
    L("encrypted"),
  ].join(" · ");
  const row = el("li", { class: "account-document", "data-id": item.id }, [el("span", { class: "summary" }, summary)]);
  const actions = el("div", { class: "actions" });
  if (item.hasFile) {
    const get = btn(L("download"), () =>
      act(get, async () => {
        const { bytes } = await api("GET", `/api/v1/files/${id(item.id)}`, { expect: "bytes" });
        const file = await decryptFile(key, bytes);
        saveLocally(file.bytes, file.metadata);
        return "";
      }), { class: "account-download" });
    actions.append(get);
  }
  const versionInput = el("input", { type: "file", hidden: true, class: "account-version-input" });
  versionInput.addEventListener("change", () =>
    act(newVersion, async () => {
      const file = versionInput.files?.[0];
      if (!file) throw new AccountError("chooseFile", L("chooseFile"));
      const metadata = fileMetadata(file);
      const payload = await encryptFile(key, new Uint8Array(await file.arrayBuffer()), metadata);
      await api("PUT", `/api/v1/files/${id(item.id)}`, {
        bytes: payload, headers: { "content-type": "application/octet-stream", "x-orvane-base-file-revision": String(revision) },
      });
      const version = Number(item.version) || 1;
      try {
        const envelope = await encryptRecord(key, state.keyId, version + 1, metadata);
        await api("PUT", `/api/v1/documents/${id(item.id)}`, { body: { envelope, baseVersion: version } });
      } catch {
        await showWorkspace();
        throw new AccountError("labelNotUpdated", L("labelNotUpdated"));
      }
      await showWorkspace(L("saved"));
    }),
  );
  const newVersion = btn(L("newVersion"), () => versionInput.click(), { class: "account-new-version", disabled: readOnly });
  const versionsBox = el("ul", { class: "account-versions", hidden: true });
  const versions = btn(L("versions"), () =>
    act(versions, async () => {
      if (!versionsBox.hidden) {
        versionsBox.hidden = true;
        return "";
      }
      const answer = await api("GET", `/api/v1/documents/${id(item.id)}/versions`);
      const current = Number(answer.currentFileRevision);
      versionsBox.replaceChildren(
        ...(Array.isArray(answer.items) ? answer.items : []).map((version) => {
          const r = Number(version.fileRevision);
          const get = btn(`${L("download")} · v${r}`, () =>
            act(get, async () => {
              const { bytes } = await api("GET", `/api/v1/documents/${id(item.id)}/versions/${id(r)}/file`, { expect: "bytes" });
              const file = await decryptFile(key, bytes);
              saveLocally(file.bytes, file.metadata, `v${r}`);
              return "";
            }), { class: "account-version-download" });
          const restore = btn(L("restoreVersion"), () =>
            act(restore, async () => {
              await api("POST", `/api/v1/documents/${id(item.id)}/versions/${id(r)}/restore`);
              await showWorkspace(L("versionRestored"));
            }), { class: "account-version-restore", disabled: r === current || readOnly ? true : null });
          return el("li", { "data-revision": String(r) }, [`v${r} · ${sizeText(version.encryptedSizeBytes)} `, get, " ", restore]);
        }),
      );
      versionsBox.hidden = false;
      return "";
    }), { class: "account-versions-toggle" });
  const toTrash = btn(L("toTrash"), () =>
    act(toTrash, async () => {
      await api("DELETE", `/api/v1/documents/${id(item.id)}/trash`);
      await showWorkspace(L("trashed"));
    }), { class: "account-to-trash", disabled: readOnly });
  actions.append(newVersion, versionInput, versions, toTrash);
  row.append(actions, versionsBox);
  return row;
}

function recoveryCard() {
  const children = [el("p", null, L("recoveryText"))];
  children.push(btn(L("downloadKit"), () => downloadKit(state.recoveryKit, state.accountId), { class: "account-download-kit" }));
  if (state.recoveryCode) {
    const copyButton = btn(L("copyCode"), async () => {
      await copy(state.recoveryCode);
      setStatus(L("codeCopied"), "ok");
    });
    const kept = btn(L("codeKept"), () =>
      act(kept, async () => {
        delete state.recoveryCode;
        await save();
        view.querySelector(".account-code-box")?.replaceChildren(el("p", null, L("codeHidden")));
        return L("codeHidden");
      }), { class: "account-code-kept" });
    children.push(el("div", { class: "account-code-box" }, [el("code", { class: "account-code" }, state.recoveryCode), " ", copyButton, " ", kept]));
  } else {
    children.push(el("p", null, L("codeHidden")));
  }
  return section(L("recoveryTitle"), children);
}

const PROFILE_TEXT_FIELDS = ["company", "address", "postalCode", "city", "country", "legalId", "vat", "contact", "phone", "website"];
const LOGO_LIMIT = 600 * 1024;
const LOGO_SIDE = 900;

/** The logo as the profile keeps it: a JPEG data address no longer than 900 pixels on its longer side. */
async function logoFrom(file) {
  if (file.size > LOGO_LIMIT) throw new AccountError("logoTooLarge", L("logoTooLarge"));
  let image;
  try {
    image = await loadImage(file);
  } catch {
    throw new AccountError("imageUnreadable", L("imageUnreadable"));
  }
  const scale = Math.min(1, LOGO_SIDE / Math.max(image.naturalWidth, image.naturalHeight));
  const width = Math.max(1, Math.round(image.naturalWidth * scale));
  const height = Math.max(1, Math.round(image.naturalHeight * scale));
  const canvas = el("canvas", { width, height });
  const context = canvas.getContext("2d");
  context.fillStyle = "#ffffff";
  context.fillRect(0, 0, width, height);
  context.drawImage(image, 0, 0, width, height);
  const blob = await canvasToBlob(canvas, "image/jpeg", 0.88);
  if (blob.type !== "image/jpeg") throw new AccountError("imageUnreadable", L("imageUnreadable"));
  const logo = await new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(blob);
  });
  return { logo, logoWidth: width, logoHeight: height };
}

function profileCard({ key, profile, profileVersion }) {
  const inputs = {};
  const children = [];
  for (const field of PROFILE_TEXT_FIELDS) {
    inputs[field] = el("input", { type: "text", name: field });
    inputs[field].value = typeof profile[field] === "string" ? profile[field] : "";
    children.push(labelled(L(field), inputs[field]));
  }
  let logo = {
    logo: typeof profile.logo === "string" ? profile.logo : "",
    logoWidth: Number(profile.logoWidth) || 0,
    logoHeight: Number(profile.logoHeight) || 0,
  };
  const preview = el("img", { class: "account-logo", alt: "", hidden: logo.logo === "" ? true : null });
  if (logo.logo.startsWith("data:image/jpeg;base64,")) preview.src = logo.logo;
  const logoInput = el("input", { type: "file", name: "logo", accept: "image/*" });
  logoInput.addEventListener("change", () =>
    act(null, async () => {
      const file = logoInput.files?.[0];
      if (!file) return "";
      try {
        logo = await logoFrom(file);
      } catch (error) {
        logoInput.value = "";
        throw error;
      }
      preview.src = logo.logo;
      preview.hidden = false;
      preview.dataset.width = String(logo.logoWidth);
      preview.dataset.height = String(logo.logoHeight);
      return "";
    }),
  );
  children.push(labelled(L("logo"), logoInput), preview);
  const saveButton = btn(L("saveProfile"), () =>
    act(saveButton, async () => {
      const record = {};
      for (const field of PROFILE_TEXT_FIELDS) record[field] = inputs[field].value;
      Object.assign(record, logo);
      const envelope = await encryptRecord(key, state.keyId, profileVersion + 1, record);
      await api("PUT", "/api/v1/issuer-profile", { body: { envelope, baseVersion: profileVersion } });
      state.profileEnvelope = envelope;
      await save();
      await showWorkspace(L("saved"));
    }), { class: "account-save-profile" });
  children.push(saveButton);
  return section(L("profileTitle"), children);
}

function customersCard({ key, contacts }) {
  const list = el("ul", { class: "account-customers" });
  for (const contact of contacts) {
    const details = [contact.email, contact.phone, contact.address].filter((text) => typeof text === "string" && text !== "");
    list.append(el("li", null, [String(contact.name ?? ""), ...details].join(" · ")));
  }
  const inputs = {
    name: el("input", { type: "text", name: "customerName" }),
    email: el("input", { type: "email", name: "customerEmail" }),
    phone: el("input", { type: "tel", name: "customerPhone" }),
    address: el("input", { type: "text", name: "customerAddress" }),
  };
  const add = btn(L("addCustomer"), () =>
    act(add, async () => {
      const customer = Object.fromEntries(Object.entries(inputs).map(([field, input]) => [field, input.value.trim()]));
      if (customer.name === "") throw new AccountError("customerName", L("customerName"));
      const envelope = await encryptRecord(key, state.keyId, 1, customer);
      await api("POST", "/api/v1/contacts", { body: { envelope } });
      await showWorkspace(L("saved"));
    }), { class: "account-add-customer" });
  return section(L("customersTitle"), [
    list,
    labelled(L("customerName"), inputs.name),
    labelled(L("email"), inputs.email),
    labelled(L("phone"), inputs.phone),
    labelled(L("address"), inputs.address),
    add,
  ]);
}

const TRIGGERS = ["manual", "document-created", "contact-created"];
const ACTIONS = ["draft-email", "draft-document", "checklist"];

function automationsCard({ key, items }) {
  const list = el("ul", { class: "account-rules" });
  for (const item of items.filter((entry) => entry.kind === "automation" && entry.record)) {
    const rule = item.record;
    const prepare = btn(L("prepare"), () => setStatus(`${L("prepared")} ${rule.name}`, "ok"));
    list.append(el("li", null, [`${rule.name} · ${L(`trigger.${rule.trigger}`)} · ${L(`action.${rule.action}`)} `, prepare]));
  }
  const name = el("input", { type: "text", name: "ruleName" });
  const choice = (values, prefix) => el("select", null, values.map((value) => el("option", { value }, L(`${prefix}.${value}`))));
  const trigger = choice(TRIGGERS, "trigger");
  const action = choice(ACTIONS, "action");
  const add = btn(L("addRule"), () =>
    act(add, async () => {
      const rule = { name: name.value.trim(), trigger: trigger.value, action: action.value, enabled: true };
      if (rule.name === "") throw new AccountError("ruleNameMissing", L("ruleNameMissing"));
      const envelope = await encryptRecord(key, state.keyId, 1, rule);
      await api("POST", "/api/v1/documents", { body: { kind: "automation", envelope } });
      await showWorkspace(L("saved"));
    }), { class: "account-add-rule" });
  return section(L("automationsTitle"), [
    list,
    labelled(L("ruleName"), name),
    labelled(L("trigger"), trigger),
    labelled(L("action"), action),
    add,
    el("p", { class: "hint" }, L("rulesNote")),
  ]);
}

// ---- start ----------------------------------------------------------------------------------

async function start() {
  API = apiOrigin(app, location, document.querySelector('link[rel="canonical"]')?.getAttribute("href"));
  statusLine = el("p", { class: "account-status", role: "status", "aria-live": "polite" });
  view = el("div", { class: "account-view" });
  app.replaceChildren(statusLine, view);
  try {
    await loadState();
  } catch (error) {
    view.replaceChildren();
    setStatus(failureText(error), "err");
    return;
  }
  let reachable = true;
  try {
    await api("GET", "/api/v1/health", { anonymous: true });
  } catch {
    reachable = false;
  }
  if (reachable && state.accountId && hasSession(state)) {
    await showWorkspace();
    return;
  }
  showSignIn();
  if (!reachable) setStatus(L("serverDown"), "err");
}

if (app) start();
